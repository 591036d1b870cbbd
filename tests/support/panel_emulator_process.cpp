// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/panel_emulator_process.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

namespace testsupport {
namespace {

constexpr int kProcessTimeoutMs = 5000;

} // namespace

PanelEmulatorProcess::PanelEmulatorProcess()
{
    // Port 0 lets the emulator pick a free port, which it announces in its first line of output.
    m_process.start(QStringLiteral(PALIMAR_PANEL),
                    {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--quiet")});
    // If the emulator does not start or print within 5 s, m_base stays empty.
    if (!m_process.waitForStarted(kProcessTimeoutMs) || !m_process.waitForReadyRead(kProcessTimeoutMs))
        return;
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const QString prefix = QStringLiteral("listening on ");
    if (line.startsWith(prefix))
        m_base = line.mid(prefix.size());
}

PanelEmulatorProcess::~PanelEmulatorProcess()
{
    // The process is killed and then awaited, so the emulator does not outlive the test.
    m_process.kill();
    m_process.waitForFinished(kProcessTimeoutMs);
}

QStringList PanelEmulatorProcess::requestLog() const
{
    QStringList lines = QString::fromUtf8(get(QStringLiteral("/log"))).split(u'\n', Qt::SkipEmptyParts);
    // The GET /log request made here also lands in the log, so it is removed.
    lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("GET /log ")); });
    return lines;
}

QByteArray PanelEmulatorProcess::get(const QString &path) const
{
    QNetworkAccessManager network;
    // No proxy is used, so a proxy set in the environment cannot get between the client and the
    // loopback address.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(m_base + path));
    // The transfer time-out ends a hung request, so the nested loop below cannot wait forever.
    request.setTransferTimeout(kProcessTimeoutMs);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // deleteLater keeps the reply readable in the next line; any network error gives an empty
    // result.
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

} // namespace testsupport
