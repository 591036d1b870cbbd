// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel_server.h"

#include "http_request_parser.h"
#include "panel_emulator.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace panel {

namespace {

// One connection's request as it arrives, and the share of the body budget it holds.
struct Connection {
    HttpRequestParser parser;
    // The body bytes this connection counts in m_bodyBytesReserved; they are given back only when
    // the socket is destroyed.
    qint64 reserved = 0;
    // Set once a response or refusal has been written; later input is then drained and dropped.
    bool answered = false;
};

// The timer is parented to the socket, so it dies with the connection; it is not started here.
QTimer *singleShot(QTcpSocket *socket, std::chrono::milliseconds interval)
{
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

} // namespace

PanelServer::PanelServer(PanelEmulator &emulator, QObject *parent)
    : QObject(parent), m_emulator(emulator)
{
    connect(&m_server, &QTcpServer::newConnection, this, &PanelServer::handleNewConnection);
}

bool PanelServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

void PanelServer::handleNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A socket deletes itself on disconnect or error, and its destruction is what releases the
        // counts taken in serve().
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
        // Refused sockets never reach serve(), so they are not counted in m_connections.
        if (m_connections >= m_maxConnections)
            refuse(socket, "(connection)", 503, "too many connections, try again later");
        else
            serve(socket);
    }
}

void PanelServer::refuse(QTcpSocket *socket, const QByteArray &summary, int status, QByteArrayView text)
{
    m_emulator.logRejected(summary, status);
    socket->write(textResponse(status, text).serialize());
    socket->disconnectFromHost();
    // A client that never reads its answer must not hold the socket for good.
    QTimer::singleShot(m_idleTimeout, socket, &QTcpSocket::abort);
    emit requestHandled(m_emulator.log().isEmpty() ? QString() : m_emulator.log().last());
}

void PanelServer::serve(QTcpSocket *socket)
{
    // Shared because the destroyed, timeout and readyRead handlers all capture it and outlive this
    // call.
    auto connection = std::make_shared<Connection>();
    ++m_connections;
    // The only place the connection slot and the reserved body bytes are given back.
    connect(socket, &QObject::destroyed, this, [this, connection] {
        --m_connections;
        m_bodyBytesReserved -= connection->reserved;
    });
    QTimer *idle = singleShot(socket, m_idleTimeout);
    QTimer *head = singleShot(socket, m_headerTimeout);
    QTimer *whole = singleShot(socket, m_requestTimeout);
    // Going idle aborts without any answer; only the head and whole timers answer 408.
    connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
    const auto tooSlow = [this, socket, connection, idle, head, whole] {
        for (QTimer *timer : {idle, head, whole})
            timer->stop();
        // State goes back to NeedMore here, so the answered flag is what keeps later reads from
        // being parsed.
        connection->parser = HttpRequestParser(); // its buffer goes now
        connection->answered = true;
        refuse(socket, "(request too slow)", 408, "the request did not arrive in time");
    };
    connect(head, &QTimer::timeout, this, tooSlow);
    connect(whole, &QTimer::timeout, this, tooSlow);

    connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection, idle, head, whole] {
        HttpRequestParser &parser = connection->parser;
        if (connection->answered || parser.state() != HttpRequestParser::State::NeedMore) {
            socket->readAll(); // the answer is on its way; ignore what follows
            return;
        }
        idle->start();
        // Comparing headRead before and after the feed acts only on the one feed that completes
        // the head.
        const bool hadHead = parser.headRead();
        const HttpRequestParser::State state = parser.feed(socket->readAll());
        if (parser.headRead() && !hadHead && state != HttpRequestParser::State::Failed) {
            head->stop();
            // A missing or unreadable Content-Length reads as 0 and reserves nothing. Example:
            // with 60 MiB reserved under the 64 MiB default, a 5 MiB announcement makes 65 MiB and
            // is refused.
            const qint64 length = parser.request().header("Content-Length").toLongLong();
            if (m_bodyBytesReserved + length > m_bodyBudget) {
                for (QTimer *timer : {idle, whole})
                    timer->stop();
                // The summary is taken before the parser is reset, which frees its buffer and
                // loses the request line.
                const QByteArray summary = parser.summary();
                parser = HttpRequestParser();
                connection->answered = true;
                refuse(socket, summary, 503, "too many uploads under way, try again later");
                return;
            }
            connection->reserved = length;
            m_bodyBytesReserved += length;
        }
        // Still waiting; the timers keep running.
        if (state == HttpRequestParser::State::NeedMore)
            return;
        for (QTimer *timer : {idle, head, whole})
            timer->stop();
        connection->answered = true;
        HttpResponse response;
        if (state == HttpRequestParser::State::Complete) {
            response = m_emulator.handle(parser.request());
        } else {
            response = parser.failure();
            // Parser failures are logged here; handle() logs completed requests itself.
            m_emulator.logRejected(parser.summary(), response.status);
        }
        socket->write(response.serialize());
        // One request per connection: the socket closes after each answer.
        socket->disconnectFromHost();
        emit requestHandled(m_emulator.log().isEmpty() ? QString() : m_emulator.log().last());
    });
    for (QTimer *timer : {idle, head, whole})
        timer->start();
}

} // namespace panel
