// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

namespace panel {

class PanelEmulator;

// Serves a PanelEmulator over HTTP/1.1, one request a connection, within limits that
// keep it up whatever its clients do (the last good frame stays):
// - a client that sends nothing for `idleTimeout` is dropped;
// - the request head must be complete within `headerTimeout`, and the whole request
//   within `requestTimeout`, however slowly it drips (408);
// - at most `maxConnections` are served at once; more are answered 503 and closed;
// - the bodies announced by requests under way may add up to `bodyBudget` bytes at
//   most; a request whose body would pass it is answered 503.
class PanelServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxConnections = 32;
    // Sixteen frame uploads at once, with room to spare.
    static constexpr qint64 kDefaultBodyBudget = qint64(64) * 1024 * 1024;

    explicit PanelServer(PanelEmulator &emulator, QObject *parent = nullptr);

    // Port 0 picks a free port; see serverPort() for the one taken.
    [[nodiscard]] bool listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const { return m_server.serverPort(); }
    QHostAddress serverAddress() const { return m_server.serverAddress(); }
    QString errorString() const { return m_server.errorString(); }

    // Each applies to connections accepted after the call.
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }
    void setHeaderTimeout(std::chrono::milliseconds timeout) { m_headerTimeout = timeout; }
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    void setMaxConnections(int connections) { m_maxConnections = connections; }
    void setBodyBudget(qint64 bytes) { m_bodyBudget = bytes; }

    int connections() const { return m_connections; }
    qint64 bodyBytesReserved() const { return m_bodyBytesReserved; }

signals:
    // Emitted after each answered request, with its log line.
    void requestHandled(const QString &logLine);

private:
    void handleNewConnection();
    void serve(QTcpSocket *socket);
    // Answers `status` with `text` at once and closes, logging `summary`.
    void refuse(QTcpSocket *socket, const QByteArray &summary, int status, QByteArrayView text);

    PanelEmulator &m_emulator;
    QTcpServer m_server;
    std::chrono::milliseconds m_idleTimeout{30'000};
    std::chrono::milliseconds m_headerTimeout{10'000};
    std::chrono::milliseconds m_requestTimeout{60'000};
    int m_maxConnections = kDefaultMaxConnections;
    qint64 m_bodyBudget = kDefaultBodyBudget;
    int m_connections = 0;
    qint64 m_bodyBytesReserved = 0;
};

} // namespace panel
