// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-panel: a stand-in for the panel controller, for machines without one.
#include "panel_emulator.h"
#include "panel_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

namespace {

// The listen address and port read from --listen; port stays 0 until parseListenAddress succeeds.
struct ListenAddress {
    QHostAddress address;
    quint16 port = 0;
};

// "ADDR:PORT"; ADDR may be a bracketed IPv6 address.
bool parseListenAddress(const QString &text, ListenAddress &out)
{
    // Splitting at the last colon lets an IPv6 host keep its own colons: "[::1]:8080" gives host
    // "[::1]" and port text "8080". A result of -1 (no colon) or 0 (empty host, as in ":8080") is
    // rejected.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    // Brackets are removed only when both are present; an unbracketed "::1:8080" also splits at
    // its last colon, into host "::1" and port 8080.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool isNumber = false;
    const uint port = text.mid(colon + 1).toUInt(&isNumber);
    if (!isNumber || port > 65535 || !out.address.setAddress(host))
        return false;
    out.port = quint16(port);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("palimar-panel"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Panel emulator: answers GET /erase, POST /upload, GET /view and /view2 as the panel's "
        "controller does, and shows the last frame at / and /frame.png. Serves 32 connections at "
        "once, holds at most 64 MiB of request bodies, and wants a request's head within 10 s and "
        "the whole request within 60 s."));
    options.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (port 0: any free "
                                                   "port). Default 127.0.0.1:8080."),
                                    QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Do not print each request."));
    options.addOption(listen);
    options.addOption(quiet);
    // process() handles --help and option errors itself and ends the program there.
    options.process(app);

    ListenAddress where;
    if (!parseListenAddress(options.value(listen), where)) {
        std::fprintf(stderr, "palimar-panel: cannot read --listen '%s': expected ADDR:PORT\n",
                     qPrintable(options.value(listen)));
        // Exit code 2 for an unreadable argument, 1 for a failed listen, so callers can tell the
        // two apart.
        return 2;
    }
    panel::PanelEmulator emulator;
    panel::PanelServer server(emulator);
    if (!server.listen(where.address, where.port)) {
        std::fprintf(stderr, "palimar-panel: cannot listen on %s: %s\n",
                     qPrintable(options.value(listen)), qPrintable(server.errorString()));
        return 1;
    }
    // The address is taken from the server again and bracketed when it is IPv6 so the printed URL
    // stays valid; serverPort() reports the port actually taken when 0 was asked for.
    const QString host = server.serverAddress().protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + server.serverAddress().toString() + u']'
                             : server.serverAddress().toString();
    // The first line is what scripts wait for to learn the port.
    std::printf("listening on http://%s:%u\n", qPrintable(host), unsigned(server.serverPort()));
    std::fflush(stdout);
    // --quiet only skips printing; the emulator still keeps every request in its own log.
    if (!options.isSet(quiet)) {
        QObject::connect(&server, &panel::PanelServer::requestHandled, [](const QString &line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        });
    }
    return app.exec();
}
