// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/no_proxy.h"

#include <QHostAddress>
#include <QStringList>

#include <optional>

namespace device {

namespace {

// One no_proxy entry split into its host part and its port (-1: any port).
struct Entry {
    QString host;
    int port = -1;
};

// Returns nullopt for a malformed entry, which the caller skips: an unclosed bracket, text after
// ']' that is not ':PORT', or a port that is not a number in 0..65535.
std::optional<Entry> splitEntry(const QString &text)
{
    Entry entry;
    QString portText;
    // E.g. "[::1]:8080" gives host ::1 and port 8080, and "[::1]" gives ::1 with any port.
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        entry.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return std::nullopt;
        portText = rest.mid(1);
    } else if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        entry.host = text.left(colon);
        portText = text.mid(colon + 1);
    } else {
        entry.host = text; // a name, an IPv4 address or range, or a bare IPv6 address or range
    }
    // An empty port, as in "example.com:", leaves any port allowed.
    if (!portText.isEmpty()) {
        bool isNumber = false;
        entry.port = portText.toInt(&isNumber);
        if (!isNumber || entry.port < 0 || entry.port > 65535)
            return std::nullopt;
    }
    return entry;
}

bool hostMatches(const QString &pattern, const QString &host)
{
    const QHostAddress address(host);
    if (pattern.contains(u'/')) {
        const std::pair<QHostAddress, int> range = QHostAddress::parseSubnet(pattern);
        return !address.isNull() && !range.first.isNull() && address.isInSubnet(range);
    }
    // StrictConversion keeps an IPv4 address from equalling its IPv4-mapped IPv6 form.
    if (const QHostAddress patternAddress(pattern); !patternAddress.isNull())
        return !address.isNull() && patternAddress.isEqual(address, QHostAddress::StrictConversion);
    QString domain = pattern;
    // Leading dots are dropped so ".example.com" and "example.com" match the same hosts; the dot
    // required before the suffix keeps "badexample.com" from matching.
    while (domain.startsWith(u'.'))
        domain.remove(0, 1);
    if (domain.isEmpty())
        return false;
    return host == domain || host.endsWith(u'.' + domain);
}

} // namespace

bool bypassesProxy(const QString &noProxy, const QUrl &target)
{
    QString host = target.host().toLower();
    // A trailing dot, as in "example.com.", is removed so fully qualified names match too.
    while (host.endsWith(u'.'))
        host.chop(1);
    const int port = target.port(target.scheme() == u"https" ? 443 : 80);
    for (const QString &item : noProxy.split(u',', Qt::SkipEmptyParts)) {
        const QString text = item.trimmed().toLower();
        // "*" matches whatever the target's port.
        if (text == u"*")
            return true;
        const std::optional<Entry> entry = splitEntry(text);
        if (!entry || (entry->port >= 0 && entry->port != port))
            continue;
        if (hostMatches(entry->host, host))
            return true;
    }
    return false;
}

} // namespace device
