// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_http_host.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace testsupport {

FakeHttpHost::FakeHttpHost()
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpHost::handleConnection);
}

bool FakeHttpHost::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString FakeHttpHost::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void FakeHttpHost::handleConnection()
{
    // Every pending connection is drained in one go; each socket is parented to the host and is
    // also deleted once its client disconnects.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // The buffer is shared by the lambda for this socket and gathers data until a blank line
        // ends the request head; any request body is ignored.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            const QByteArray requestLine = request->left(request->indexOf("\r\n"));
            // The buffer is cleared so that a later request on the same socket starts from
            // nothing.
            request->clear();
            answer(socket, requestLine);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeHttpHost::answer(QTcpSocket *socket, const QByteArray &requestLine)
{
    const QList<QByteArray> parts = requestLine.split(' ');
    // The path is the second word of the request line, so "GET /photo HTTP/1.1" gives "/photo"; a
    // malformed line gives an empty path, which is still recorded and gets a 404.
    const QString path = parts.size() >= 2 ? QString::fromLatin1(parts[1]) : QString();
    m_paths.append(path);
    const Reply reply = m_replies.value(path, Reply{404, "Not Found", "no such photo", {}, false});
    // A stalled reply is recorded but nothing is written, and the socket stays open until the
    // client closes it.
    if (reply.stall)
        return;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    // Endless replies omit Content-Length, so the client can only find the end of the body by the
    // connection closing.
    if (!reply.endless)
        response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n" + reply.extraHeaders + "\r\n" + reply.body;
    socket->write(response);
    if (reply.endless)
        sendWithoutEnd(socket, reply.dripMs);
    else
        socket->disconnectFromHost();
}

void FakeHttpHost::sendWithoutEnd(QTcpSocket *socket, int dripMs)
{
    if (dripMs > 0) {
        // The timer is parented to the socket, so it stops and goes away together with the socket.
        auto *drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [this, socket] {
            m_endlessBytes += socket->write("x", 1);
        });
        drip->start(dripMs);
        return;
    }
    const QByteArray chunk(64 * 1024, 'x');
    const auto more = [this, socket, chunk] {
        // More data is queued only while connected and while less than one chunk is waiting, so
        // the buffer stays small and the sending pace follows the client's reading.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < chunk.size())
            m_endlessBytes += socket->write(chunk);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    // This first call starts the chain; after that, every bytesWritten signal tops up the buffer
    // again.
    more();
}

} // namespace testsupport
