// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_controller.h"

#include "http_request_parser.h"

#include <QTcpSocket>

#include <memory>

bool FakeController::start()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString FakeController::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QList<QByteArray> FakeController::targets() const
{
    QList<QByteArray> out;
    for (const panel::HttpRequest &request : m_requests)
        out.append(request.target);
    return out;
}

void FakeController::serve(QTcpSocket *socket)
{
    auto parser = std::make_shared<panel::HttpRequestParser>();
    auto received = std::make_shared<qsizetype>(0);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, parser, received] {
        const QByteArray bytes = socket->readAll();
        if (parser->state() != panel::HttpRequestParser::State::NeedMore)
            return;
        *received += bytes.size();
        if (m_resetAfter > 0 && *received >= m_resetAfter) {
            socket->abort();
            return;
        }
        if (parser->feed(bytes) != panel::HttpRequestParser::State::Complete)
            return;
        m_requests.append(parser->request());
        switch (m_behaviours.value(parser->request().target, Behaviour::Answer)) {
        case Behaviour::Answer:
            socket->write(panel::textResponse(200, "done").serialize());
            socket->disconnectFromHost();
            break;
        case Behaviour::Silent:
            break;
        case Behaviour::Reset:
            socket->abort();
            break;
        case Behaviour::Flood:
            flood(socket);
            break;
        }
    });
}

// Claims a 1 GiB body and keeps writing it as long as the client reads.
void FakeController::flood(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1073741824\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'x');
    const auto more = [this, socket, chunk] {
        if (socket->bytesToWrite() < chunk.size() && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(chunk);
            m_flooded += chunk.size();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, more);
    more();
}
