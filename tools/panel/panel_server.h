// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

namespace panel {

class PanelEmulator;

// Serves a PanelEmulator over HTTP/1.1, one request a connection. A client that
// stops sending before its request is complete is dropped after `idleTimeout`.
class PanelServer : public QObject {
    Q_OBJECT
public:
    explicit PanelServer(PanelEmulator &emulator, QObject *parent = nullptr);

    // Port 0 picks a free port; see serverPort() for the one taken.
    [[nodiscard]] bool listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const { return m_server.serverPort(); }
    QHostAddress serverAddress() const { return m_server.serverAddress(); }
    QString errorString() const { return m_server.errorString(); }

    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }

signals:
    // Emitted after each answered request, with its log line.
    void requestHandled(const QString &logLine);

private:
    void handleNewConnection();
    void serve(QTcpSocket *socket);

    PanelEmulator &m_emulator;
    QTcpServer m_server;
    std::chrono::milliseconds m_idleTimeout{30'000};
};

} // namespace panel
