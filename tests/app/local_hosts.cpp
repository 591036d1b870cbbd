// SPDX-License-Identifier: GPL-3.0-or-later
#include "local_hosts.h"

#include "app/settings.h"
#include "intake/photo_source.h"

#include <QBuffer>
#include <QImage>

namespace apptest {
namespace {

// Stands up local HTTP hosts for the window tests. Each wraps a FakeHttpHost and, while it lives,
// points the application at it through an environment variable, which the destructor removes.
// Photo replies are keyed by the path intake::photoAddress builds for an id with an empty base.
QString photoPath(qint64 id)
{
    return intake::photoAddress(id, QString());
}

} // namespace

QByteArray jpegPhoto(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    return bytes;
}

// m_http is declared before m_listening, so it exists when listen() runs; the variable is set only
// if listening succeeded.
LocalPhotoHost::LocalPhotoHost() : m_listening(m_http.listen())
{
    if (m_listening)
        qputenv(intake::kPhotoBaseVariable, m_http.base().toLatin1());
}

LocalPhotoHost::~LocalPhotoHost()
{
    qunsetenv(intake::kPhotoBaseVariable);
}

QString LocalPhotoHost::address(qint64 id) const
{
    return intake::photoAddress(id, m_http.base());
}

void LocalPhotoHost::servePhoto(qint64 id, const QByteArray &body)
{
    // The fifth field is the stall flag, which stallPhoto sets to leave the request unanswered.
    m_http.setReply(photoPath(id), {200, "OK", body, "Content-Type: image/jpeg\r\n", false});
}

void LocalPhotoHost::serveWebPage(qint64 id)
{
    m_http.setReply(photoPath(id), {200, "OK", "<html><body>Not here</body></html>",
                                    "Content-Type: text/html\r\n", false});
}

void LocalPhotoHost::stallPhoto(qint64 id)
{
    m_http.setReply(photoPath(id), {200, "OK", {}, {}, true});
}

LocalStreetView::LocalStreetView(const QByteArray &html) : m_listening(m_http.listen())
{
    m_http.setReply(QStringLiteral("/"), {200, "OK", html, "Content-Type: text/html\r\n", false});
    if (m_listening)
        qputenv(app::Settings::kStreetViewVariable, (m_http.base() + u'/').toLatin1());
}

LocalStreetView::~LocalStreetView()
{
    qunsetenv(app::Settings::kStreetViewVariable);
}

} // namespace apptest
