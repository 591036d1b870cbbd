// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

namespace device {

// The HTTP proxy the upload goes through, if the user has one.
struct ProxySetting {
    bool Found = false;
    QString Host;
    int Port = 0; // 0 when the proxy text names no port
};

// Splits a proxy text as the system gives it: from a per-protocol list such as
// "http=H:8080;https=H2:8443" the http entry is taken, then "H:3128" becomes host H
// and port 3128 (port 0 when the text after ":" is no number), and "H" alone host H
// and port 0. An empty text is no proxy.
[[nodiscard]] ProxySetting parseProxyText(const QString &text);

// Reduces a proxy given as a URL ("http://H:3128/") to host and port ("H:3128");
// text without "://" is returned as it is.
[[nodiscard]] QString proxyTextFromUrl(const QString &text);

// The user name and password of a proxy given as a URL ("http://user:pass@H:3128/"),
// percent-decoded; both empty when it names none.
struct ProxyCredentials {
    QString user;
    QString password;
};
[[nodiscard]] ProxyCredentials proxyCredentialsFromUrl(const QString &text);

// The proxy an upload to `target` goes through: the user's proxy (ReadSystemProxy),
// with the credentials its URL carries, unless `target` is exempt by no_proxy (else
// NO_PROXY; see bypassesProxy); otherwise none. On Windows the system's own bypass
// list decides.
[[nodiscard]] QNetworkProxy uploadProxy(const QUrl &target);

// The user's proxy for plain HTTP. On Linux and macOS the text comes from the
// environment (http_proxy, else HTTP_PROXY), as the usual tools read it; on
// Windows it comes from Qt's reading of the system setting for an http URL.
void ReadSystemProxy(bool &Found, QString &Host, int &Port);

} // namespace device
