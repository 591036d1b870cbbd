// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "http_message.h"

#include <QHash>
#include <QList>
#include <QTcpServer>

// A stand-in controller on 127.0.0.1 that records what it is sent and misbehaves
// on demand.
class FakeController : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        Answer, // 200 "OK" with a short body
        Silent, // reads the whole request and never answers
        Reset,  // reads the whole request, then drops the connection
        Flood,  // answers 200 with a body that never ends
    };

    // Listens on 127.0.0.1 at a free port.
    [[nodiscard]] bool start();
    // "http://127.0.0.1:PORT"
    QString base() const;
    quint16 port() const { return m_server.serverPort(); }

    // Behaviour for requests to `path`; Answer unless set.
    void setBehaviour(const QByteArray &path, Behaviour behaviour) { m_behaviours[path] = behaviour; }
    // Drops every connection once this many bytes of it have arrived (0: never).
    void resetAfterBytes(qsizetype bytes) { m_resetAfter = bytes; }

    // Requests read in full, in arrival order.
    const QList<panel::HttpRequest> &requests() const { return m_requests; }
    QList<QByteArray> targets() const;

    // Bytes of flooding bodies sent so far.
    qint64 floodedBytes() const { return m_flooded; }

private:
    void serve(QTcpSocket *socket);
    void flood(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QByteArray, Behaviour> m_behaviours;
    qsizetype m_resetAfter = 0;
    QList<panel::HttpRequest> m_requests;
    qint64 m_flooded = 0;
};
