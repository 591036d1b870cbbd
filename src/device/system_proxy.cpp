// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/system_proxy.h"

#include "device/no_proxy.h"

#include <QUrl>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QNetworkProxyFactory>
#endif

namespace device {

// A per-protocol list is cut down to its http entry first, and a single entry is left whole. The
// rest splits at the first colon: "http=H:8080;https=H2:8443" gives "H:8080" and then host H and
// port 8080. Any non-empty text counts as found, even one whose host comes out empty.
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
    // Everything after the first colon is taken as the port, so "H:abc" gives port 0 while the
    // host is still cut to "H".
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

// Text without "://" carries no user info, so both fields stay empty.
ProxyCredentials proxyCredentialsFromUrl(const QString &text)
{
    if (!text.contains(QStringLiteral("://")))
        return {};
    const QUrl url(text);
    if (!url.isValid())
        return {};
    return {url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded)};
}

namespace {

// The lower-case variable wins whenever it is set and non-empty. The text is trimmed so that stray
// blanks around an exported value do not reach QUrl.
QString environmentProxyUrl()
{
    const QString text = qEnvironmentVariable("http_proxy");
    return (text.isEmpty() ? qEnvironmentVariable("HTTP_PROXY") : text).trimmed();
}

// On Windows, the first HttpProxy among Qt's answers for `target` is used and other proxy types
// are passed over. Elsewhere the same environment text serves every target, and the exemption is
// applied later in uploadProxy.
QString systemProxyText(const QUrl &target)
{
#ifdef Q_OS_WIN
    // Qt reads the same per-user setting that WinInet's proxy query returns, and
    // applies its bypass list to `target`.
    const QNetworkProxyQuery query(target);
    for (const QNetworkProxy &proxy : QNetworkProxyFactory::systemProxyForQuery(query)) {
        if (proxy.type() == QNetworkProxy::HttpProxy)
            return proxy.hostName() + u':' + QString::number(proxy.port());
    }
    return {};
#else
    Q_UNUSED(target);
    return proxyTextFromUrl(environmentProxyUrl());
#endif
}

// ReadSystemProxy for a given target (Windows answers per address).
void readSystemProxyFor(const QUrl &target, bool &Found, QString &Host, int &Port)
{
    // Host and Port are only written when a proxy is found, so otherwise the caller keeps its own
    // values.
    const ProxySetting proxy = parseProxyText(systemProxyText(target));
    Found = proxy.Found;
    if (Found) {
        Host = proxy.Host;
        Port = proxy.Port;
    }
}

// This uses the same precedence as the proxy variable: no_proxy first, NO_PROXY only when it is
// empty.
QString noProxyList()
{
    const QString text = qEnvironmentVariable("no_proxy");
    return text.isEmpty() ? qEnvironmentVariable("NO_PROXY") : text;
}

} // namespace

void ReadSystemProxy(bool &Found, QString &Host, int &Port)
{
    // The URL is fixed to http so that Windows reports the proxy it would use for plain http; on
    // other systems it is not read.
    readSystemProxyFor(QUrl(QStringLiteral("http://example.invalid/")), Found, Host, Port);
}

QNetworkProxy uploadProxy(const QUrl &target)
{
    bool found = false;
    QString host;
    int port = 0;
    readSystemProxyFor(target, found, host, port);
    // A proxy that is found but has an empty host, as from the text ":3128", still means going
    // direct.
    if (!found || host.isEmpty() || bypassesProxy(noProxyList(), target))
        return QNetworkProxy(QNetworkProxy::NoProxy);
#ifdef Q_OS_WIN
    // On Windows the proxy is used without a user name or password.
    const ProxyCredentials credentials;
#else
    const ProxyCredentials credentials = proxyCredentialsFromUrl(environmentProxyUrl());
#endif
    // Port 0 (the text named no port) is passed on unchanged.
    return QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port), credentials.user, credentials.password);
}

} // namespace device
