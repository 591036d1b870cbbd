// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/palette.h"
#include "conversion/pipeline.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

namespace app {

// Everything one conversion run needs, read from the window when it starts.
struct ConversionRequest {
    conversion::Entry entry = conversion::Entry::File;
    QString fileName;  // the picture file the run loads
    QImage snapshot;   // when not null: written first to fileName as a Windows bitmap
    bool crop = true;  // "Обрезать"
    colour::Rgb background{255, 255, 255};
    conversion::ConversionOptions options;
    // The frame the run overwrites: a copy of the window's `Data`, so the device link
    // never sees a half-written frame while the run is under way.
    conversion::FrameBuffer frame;
};

// What a run leaves behind.
struct ConversionOutcome {
    conversion::Entry entry = conversion::Entry::File;
    conversion::FrameBuffer frame;                     // always the run's frame
    std::optional<conversion::ConversionResult> result; // none when the run failed
    QString error;                                      // the operator's text of the failure
    bool landscape = false;                             // the canvas was wider than high
    int progressPosition = 0;                           // the last progress reported
    int progressMaximum = 0;                            // 0: no progress was reported
};

// Runs one conversion at a time on a worker thread. Status and progress come back
// to the owner's thread as signals; progress is thinned to a few updates a second.
// `stopRequest` is the window's `flstop`, read by the worker where the entry polls
// it, and must outlive the job.
class ConversionJob : public QObject {
    Q_OBJECT
public:
    explicit ConversionJob(const std::atomic<bool> &stopRequest, QObject *parent = nullptr);
    // Waits for a run still under way.
    ~ConversionJob() override;

    [[nodiscard]] bool running() const { return m_running; }
    // Starts a run; the caller makes sure none is running.
    void start(ConversionRequest request);
    // The outcome of the run that has just finished (valid in a finished() slot).
    [[nodiscard]] ConversionOutcome takeOutcome();

signals:
    void statusChanged(const QString &text);
    void progressChanged(int position, int maximum);
    void finished();

private:
    const std::atomic<bool> &m_stopRequest;
    QFutureWatcher<ConversionOutcome> m_watcher;
    bool m_running = false;
};

} // namespace app
