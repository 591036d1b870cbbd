// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

namespace testsupport {

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: answers each GET from a table of
// paths (404 for the rest), one request a connection, and records every path asked.
class FakeHttpHost : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        QByteArray extraHeaders; // each line ending in "\r\n"
        bool stall = false;      // read the request, then never answer
        // Answer with the head and `body`, then go on sending without end (no
        // Content-Length): as fast as the client reads, or a byte every `dripMs`.
        bool endless = false;
        int dripMs = 0;
    };

    FakeHttpHost();

    // False when no port could be had; the test then fails on it.
    [[nodiscard]] bool listen();
    QString base() const; // "http://127.0.0.1:PORT"

    void setReply(const QString &path, const Reply &reply) { m_replies.insert(path, reply); }
    const QList<QString> &requestedPaths() const { return m_paths; }
    // Bytes of endless bodies sent so far.
    qint64 endlessBytes() const { return m_endlessBytes; }

private:
    void handleConnection();
    void answer(class QTcpSocket *socket, const QByteArray &requestLine);
    void sendWithoutEnd(class QTcpSocket *socket, int dripMs);

    QTcpServer m_server;
    QHash<QString, Reply> m_replies;
    QList<QString> m_paths;
    qint64 m_endlessBytes = 0;
};

} // namespace testsupport
