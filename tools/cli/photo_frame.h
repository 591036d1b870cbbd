// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/run_mode/run_mode.h"
#include "conversion/frame_buffer.h"
#include "conversion/pipeline.h"
#include "device/device_link.h"
#include "intake/photo_stepper.h"

#include <QObject>
#include <QString>

#include <chrono>

namespace cli {

// What `palimar-cli run` was asked to do.
struct FrameOptions {
    QString host;                  // the controller's base address
    QString photoBase;             // a value intake::checkedPhotoBase() accepted
    qint64 photoId = 0;            // the first photo to look at
    std::chrono::milliseconds every{60'000};
    int cycles = 0;                // photos to deliver before ending; 0: no end
    int maxIds = intake::PhotoStepper::kDefaultMaxIds;
    conversion::Reductions reductions{false, true, false, false};
    conversion::PanelColour colour;
    bool crop = true;
    bool showWithoutWhite = true;  // show through /view2, as the window's default
    QString downloadPath = QString::fromLatin1(intake::PictureDownload::kDefaultFileName);
};

// The stock-photo cycle without a window: download the photo of the current id
// (trying the next ids while downloads fail, up to maxIds), convert it as the window's
// `imPaint` does, step the id, send the frame through erase, upload and show, and
// `every` after the end of the conversion start again. Each line of what happens goes
// to stderr. Ends with finished(): 0 after `cycles` photos or stop(), 1 when a step
// failed (no photo within maxIds ids, a file that cannot be written or converted).
class PhotoFrame : public QObject, private device::DeviceHost, private conversion::ConversionObserver {
    Q_OBJECT
public:
    explicit PhotoFrame(const FrameOptions &options, QObject *parent = nullptr);

    // Runs the first step at once.
    void start();
    // Ends at once: a download under way is dropped, the controller gets nothing more.
    void stop();

    qint64 counter() const { return m_counter; }

signals:
    // The counter moved; the caller stores it.
    void counterChanged(qint64 counter);
    void finished(int exitCode);

private:
    void handlePhotoStepDue();
    void handlePhotoFound(const intake::PhotoFound &found);
    void handleSteppingFailed(const QString &statusText);
    void handleChainFinished();
    [[nodiscard]] conversion::Status convert(const QString &path);
    void setCounter(qint64 counter);
    void end(int exitCode);

    // device::DeviceHost
    QString hostText() const override { return m_options.host; }
    bool stopRequested() const override { return m_stopping; }
    bool manualMode() const override { return m_manual; }
    void setManualMode(bool manual) override { m_manual = manual; }
    bool showWithoutWhite() const override { return m_options.showWithoutWhite; }
    const conversion::FrameBuffer &frame() const override { return m_data; }
    void setStatusText(const QString &text) override;
    void ShowMessageF(const QString &text) override;

    // conversion::ConversionObserver
    void statusChanged(std::string_view text) override;
    bool stopRequested() override { return m_stopping; }

    FrameOptions m_options;
    intake::PhotoStepper m_stepper;
    device::DeviceLink m_link;
    app::RunMode m_runMode;
    conversion::FrameBuffer m_data;
    qint64 m_counter = 0;
    int m_delivered = 0;
    bool m_manual = true;
    bool m_stopping = false;
    bool m_ended = false;
};

// One line on stderr, "HH:mm:ss.zzz text".
void logLine(const QString &text);

} // namespace cli
