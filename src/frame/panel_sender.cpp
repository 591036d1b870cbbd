// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/panel_sender.h"

#include "frame/photo_frame.h"

#include <utility>

namespace frame {

namespace {

QString describe(const device::RequestResult &result)
{
    // With a reply the status code leads the text, giving "<code> <text>"; without one only the
    // link's own result text is shown.
    return result.replied ? QStringLiteral("%1 %2").arg(result.statusCode).arg(result.resultText)
                          : result.resultText;
}

} // namespace

PanelSender::PanelSender(QString name, QString host, const conversion::FrameBuffer &frame, bool showWithoutWhite,
                         std::chrono::milliseconds longestRetry, Clock clock,
                         const std::atomic<bool> *stopFlag, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_host(std::move(host)), m_frame(frame),
      m_showWithoutWhite(showWithoutWhite), m_stopFlag(stopFlag), m_link(*this), m_backoff(longestRetry, std::move(clock))
{
    // Single-shot: each failed send arms it once, with the wait the back-off gives for that
    // failure.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &PanelSender::retryDue);

    // Every step's result is logged, but noteFailure keeps only the first failure of a send as its
    // error.
    const auto report = [this](const char *step, const device::RequestResult &result) {
        logLine(QStringLiteral("panel '%1': %2: %3").arg(m_name, QLatin1String(step), describe(result)));
        if (!result.succeeded())
            noteFailure(QStringLiteral("%1: %2").arg(QLatin1String(step), describe(result)));
    };
    connect(&m_link, &device::DeviceLink::commandStarted, this,
            [this](device::DeviceLink::Command, const QString &statusText) {
                logLine(QStringLiteral("panel '%1': %2").arg(m_name, statusText));
            });
    connect(&m_link, &device::DeviceLink::erased, this,
            [report](const device::RequestResult &result) { report("erase", result); });
    connect(&m_link, &device::DeviceLink::uploaded, this,
            [report](const device::RequestResult &result) { report("upload", result); });
    connect(&m_link, &device::DeviceLink::uploadFailed, this, [this](const QString &message) {
        logLine(QStringLiteral("panel '%1': upload failed: %2").arg(m_name, message));
        noteFailure(QStringLiteral("upload: %1").arg(message));
    });
    connect(&m_link, &device::DeviceLink::shown, this,
            [report](const device::RequestResult &result) { report("show", result); });
    connect(&m_link, &device::DeviceLink::chainFinished, this, &PanelSender::handleChainFinished);
}

void PanelSender::send()
{
    // Once stop() has run, this sender never starts another chain.
    if (m_stopping)
        return;
    m_retry.stop();
    // Cleared before the erase so a failure left over from the previous send cannot mark this one.
    m_error.clear();
    m_sending = true;
    m_link.erase();
}

void PanelSender::stop()
{
    m_stopping = true;
    m_retry.stop();
}

bool PanelSender::stopRequested() const
{
    // Either this sender's own stop() or the frame-wide flag counts, so one flag can end every
    // panel's chain.
    return m_stopping || (m_stopFlag && m_stopFlag->load());
}

void PanelSender::noteFailure(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error;
}

void PanelSender::handleChainFinished()
{
    // Ignored unless a send is under way, so one send() emits finished at most once.
    if (!m_sending)
        return;
    m_sending = false;
    // A stopped sender neither arms a retry nor reports finished.
    if (stopRequested())
        return;
    if (m_error.isEmpty()) {
        m_backoff.succeeded();
    } else {
        // failed() both advances the back-off and returns its wait; it runs before retryLine, so
        // the logged line reflects the updated state.
        m_retry.start(m_backoff.failed());
        logLine(retryLine(m_name, m_link.baseAddress(), m_error, m_backoff));
    }
    emit finished(m_error);
}

} // namespace frame
