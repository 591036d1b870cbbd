// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/frame_buffer.h"
#include "device/device_link.h"
#include "frame/backoff.h"
#include "frame/clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace frame {

// One panel of the frame: its own controller link, so a panel that does not
// answer never holds up the others. A send runs the whole chain (erase, upload, show)
// of the frame it is handed; any step that fails makes the send a failure, and the
// panel is tried again after a back-off wait (retryDue()), never longer than the
// frame's interval.
class PanelSender : public QObject, private device::DeviceHost {
    Q_OBJECT
public:
    PanelSender(QString name, QString host, const conversion::FrameBuffer &frame, bool showWithoutWhite,
                std::chrono::milliseconds longestRetry, Clock clock, const std::atomic<bool> *stopFlag,
                QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    const QString &host() const { return m_host; }
    bool busy() const { return m_sending; }

    // Sends the frame as it is now; a retry that was waiting is dropped.
    void send();
    // Ends at once: the requests under way are dropped, no retry follows.
    void stop();
    // Puts the retry that fell due off by `wait` (it fell in quiet hours).
    void postponeRetry(std::chrono::milliseconds wait) { m_retry.start(wait); }

signals:
    // The chain of the last send() has ended; `error` is empty when every step succeeded.
    void finished(const QString &error);
    // The back-off wait after a failure is over.
    void retryDue();

private:
    void noteFailure(const QString &error);
    void handleChainFinished();

    // device::DeviceHost
    QString hostText() const override { return m_host; }
    bool stopRequested() const override;
    bool showAfterUpload() const override { return true; }
    bool showWithoutWhite() const override { return m_showWithoutWhite; }
    const conversion::FrameBuffer &frame() const override { return m_frame; }

    QString m_name;
    QString m_host;
    const conversion::FrameBuffer &m_frame;
    bool m_showWithoutWhite;
    const std::atomic<bool> *m_stopFlag; // see FrameOptions::stopFlag
    device::DeviceLink m_link;
    Backoff m_backoff;
    QTimer m_retry;
    QString m_error; // the first failure of the send under way
    bool m_sending = false;
    bool m_stopping = false;
};

} // namespace frame
