// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel_server.h"

#include "http_request_parser.h"
#include "panel_emulator.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace panel {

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
    while (QTcpSocket *socket = m_server.nextPendingConnection())
        serve(socket);
}

void PanelServer::serve(QTcpSocket *socket)
{
    auto parser = std::make_shared<HttpRequestParser>();
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);

    connect(socket, &QTcpSocket::readyRead, this, [this, socket, parser, idle] {
        if (parser->state() != HttpRequestParser::State::NeedMore) {
            socket->readAll(); // the answer is on its way; ignore what follows
            return;
        }
        idle->start();
        const HttpRequestParser::State state = parser->feed(socket->readAll());
        if (state == HttpRequestParser::State::NeedMore)
            return;
        idle->stop();
        HttpResponse response;
        if (state == HttpRequestParser::State::Complete) {
            response = m_emulator.handle(parser->request());
        } else {
            response = parser->failure();
            m_emulator.logRejected(parser->summary(), response.status);
        }
        socket->write(response.serialize());
        socket->disconnectFromHost();
        emit requestHandled(m_emulator.log().isEmpty() ? QString() : m_emulator.log().last());
    });
    idle->start(m_idleTimeout);
}

} // namespace panel
