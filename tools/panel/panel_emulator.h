// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/frame_buffer.h"
#include "http_message.h"

#include <QByteArray>
#include <QStringList>

namespace panel {

// What the panel controller does with each request, without any networking: keeps
// the last uploaded frame, renders it as the panel shows it, and logs every request.
class PanelEmulator {
public:
    // Older log lines are dropped beyond this many.
    static constexpr qsizetype kMaxLogLines = 1000;

    // Answers one request and logs it as "METHOD /path STATUS".
    HttpResponse handle(const HttpRequest &request);
    // Logs a request that could not even be read, e.g. "POST /upload 413".
    void logRejected(const QByteArray &summary, int status);

    const QStringList &log() const { return m_log; }
    // The last frame received (empty before the first upload).
    const conversion::FrameBuffer &frame() const { return m_frame; }
    // What the panel shows now: "blank", "erased", "frame (view)" or "frame (view2)".
    const QString &display() const { return m_display; }

private:
    HttpResponse route(const HttpRequest &request);
    HttpResponse upload(const HttpRequest &request);
    HttpResponse show(const QByteArray &command);
    HttpResponse framePng();
    HttpResponse page() const;
    HttpResponse logText() const;
    void addLog(const QString &line);

    conversion::FrameBuffer m_frame;
    QByteArray m_framePng; // rendered on first demand after each upload
    QString m_display = QStringLiteral("blank");
    QStringList m_log;
};

} // namespace panel
