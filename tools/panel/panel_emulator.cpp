// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel_emulator.h"

#include "multipart_form.h"

#include "intake/frame_png.h"

namespace panel {

namespace {

// The form field the controller's firmware takes the frame from.
constexpr QByteArrayView kFrameField = "uploadedfile";

QByteArray pathOf(QByteArray target)
{
    if (target.startsWith("http://")) {
        const qsizetype pathStart = target.indexOf('/', 7);
        target = pathStart < 0 ? QByteArray("/") : target.mid(pathStart);
    }
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

} // namespace

// The log line keeps the raw target, query included, with the status that route() chose.
HttpResponse PanelEmulator::handle(const HttpRequest &request)
{
    HttpResponse response = route(request);
    addLog(QString::fromLatin1(request.method + ' ' + request.target + ' ')
           + QString::number(response.status));
    return response;
}

void PanelEmulator::logRejected(const QByteArray &summary, int status)
{
    addLog(QString::fromLatin1(summary) + u' ' + QString::number(status));
}

HttpResponse PanelEmulator::route(const HttpRequest &request)
{
    // An unknown path answers 404 whatever the method; a known path with the wrong method answers
    // 405.
    const QByteArray path = pathOf(request.target);
    const bool get = request.method == "GET";
    if (path == "/upload")
        return request.method == "POST" ? upload(request) : textResponse(405, "use POST");
    if (path == "/erase" || path == "/view" || path == "/view2" || path == "/frame.png"
        || path == "/" || path == "/log") {
        if (!get)
            return textResponse(405, "use GET");
    } else {
        return textResponse(404, "no such command");
    }
    // Erasing changes only the display; the stored frame stays, so a later /view shows it again
    // and /frame.png still serves it.
    if (path == "/erase") {
        m_display = QStringLiteral("erased");
        return textResponse(200, "erased");
    }
    // mid(1) drops the slash, so the display reads "frame (view)" or "frame (view2)".
    if (path == "/view" || path == "/view2")
        return show(path.mid(1));
    if (path == "/frame.png")
        return framePng();
    return path == "/log" ? logText() : page();
}

HttpResponse PanelEmulator::upload(const HttpRequest &request)
{
    auto parts = parseMultipartForm(request.header("Content-Type"), request.body);
    if (!parts)
        return textResponse(400, QByteArray::fromStdString(parts.error().message));
    // Only the first part named uploadedfile counts: if its size is wrong the request fails even
    // when a later part would fit.
    for (const FormPart &part : *parts) {
        if (part.name != kFrameField)
            continue;
        if (std::size_t(part.data.size()) != conversion::kFrameBytes) {
            return textResponse(400, "the frame must be exactly "
                                         + QByteArray::number(qulonglong(conversion::kFrameBytes))
                                         + " bytes, got " + QByteArray::number(part.data.size()));
        }
        // The cached PNG is cleared so the next /frame.png encodes the new frame.
        m_frame.assign(part.data.cbegin(), part.data.cend());
        m_framePng.clear();
        return textResponse(200, "uploaded " + QByteArray::number(part.data.size()) + " bytes");
    }
    return textResponse(400, "the form has no field \"uploadedfile\"");
}

HttpResponse PanelEmulator::show(const QByteArray &command)
{
    // Before any upload, /view keeps the display as it is and still answers 200.
    if (m_frame.empty())
        return textResponse(200, "nothing uploaded yet, the panel stays as it is");
    m_display = QStringLiteral("frame (%1)").arg(QString::fromLatin1(command));
    return textResponse(200, "showing");
}

HttpResponse PanelEmulator::framePng()
{
    if (m_frame.empty())
        return textResponse(404, "no frame uploaded yet");
    // The PNG is encoded once per upload and reused by every later request.
    if (m_framePng.isEmpty())
        m_framePng = intake::encodeFramePng(m_frame);
    HttpResponse response;
    response.contentType = "image/png";
    response.body = m_framePng;
    return response;
}

HttpResponse PanelEmulator::page() const
{
    QString html = QStringLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"refresh\" content=\"3\"><title>Palimar panel emulator</title>"
        "<style>body{font-family:sans-serif;background:#222;color:#ddd}"
        "img{max-height:80vh;border:1px solid #555}</style></head><body>"
        "<h1>Panel emulator</h1><p>Display: %1</p>%2<h2>Requests</h2><pre>%3</pre>"
        "</body></html>");
    // The query changes whenever the log grows, so the browser fetches the picture again on
    // refresh; pathOf drops it before routing.
    const QString picture = m_frame.empty()
                                ? QStringLiteral("<p>No frame uploaded yet.</p>")
                                : QStringLiteral("<img src=\"/frame.png?n=%1\" alt=\"frame\">")
                                      .arg(m_log.size());
    // The display and log text are HTML-escaped before they go into the page.
    return {200, "text/html; charset=utf-8",
            html.arg(m_display.toHtmlEscaped(), picture, m_log.join(u'\n').toHtmlEscaped())
                .toUtf8()};
}

HttpResponse PanelEmulator::logText() const
{
    HttpResponse response;
    for (const QString &line : m_log)
        response.body += line.toUtf8() + '\n';
    return response;
}

void PanelEmulator::addLog(const QString &line)
{
    m_log.append(line);
    // Keeps the log at kMaxLogLines: the line that would make it 1001 pushes out the oldest.
    if (m_log.size() > kMaxLogLines)
        m_log.removeFirst();
}

} // namespace panel
