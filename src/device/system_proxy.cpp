// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/system_proxy.h"

#include <QUrl>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QNetworkProxyFactory>
#endif

namespace device {

ProxySetting parseProxyText(const QString &text)
{
    ProxySetting proxy;
    if (text.isEmpty())
        return proxy;
    proxy.Found = true;
    QString host = text;
    const QString httpKey = QStringLiteral("http=");
    if (const qsizetype at = host.indexOf(httpKey); at >= 0) {
        host = host.mid(at + httpKey.size());
        if (const qsizetype semicolon = host.indexOf(u';'); semicolon >= 0)
            host.truncate(semicolon);
    }
    if (const qsizetype colon = host.indexOf(u':'); colon >= 0) {
        bool isNumber = false;
        const int port = host.mid(colon + 1).toInt(&isNumber);
        proxy.Port = isNumber ? port : 0;
        host.truncate(colon);
    }
    proxy.Host = host;
    return proxy;
}

QString proxyTextFromUrl(const QString &text)
{
    if (!text.contains(QStringLiteral("://")))
        return text;
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.port() >= 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

namespace {

QString systemProxyText()
{
#ifdef Q_OS_WIN
    // Qt reads the same per-user setting that WinInet's proxy query returns.
    const QNetworkProxyQuery query(QUrl(QStringLiteral("http://example.invalid/")));
    for (const QNetworkProxy &proxy : QNetworkProxyFactory::systemProxyForQuery(query)) {
        if (proxy.type() == QNetworkProxy::HttpProxy)
            return proxy.hostName() + u':' + QString::number(proxy.port());
    }
    return {};
#else
    QString text = qEnvironmentVariable("http_proxy");
    if (text.isEmpty())
        text = qEnvironmentVariable("HTTP_PROXY");
    return proxyTextFromUrl(text.trimmed());
#endif
}

} // namespace

void ReadSystemProxy(bool &Found, QString &Host, int &Port)
{
    const ProxySetting proxy = parseProxyText(systemProxyText());
    Found = proxy.Found;
    if (Found) {
        Host = proxy.Host;
        Port = proxy.Port;
    }
}

} // namespace device
