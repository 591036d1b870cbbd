// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/controller_address.h"

#include <QUrl>

namespace device {

conversion::Result<QString> checkedControllerAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Messages quote the text as it was given, blanks included, so the operator sees exactly what
    // was typed.
    const auto refuse = [&](const char *rule) {
        return conversion::Error{QStringLiteral("the controller address '%1' is not usable: %2")
                                     .arg(text, QString::fromLatin1(rule))
                                     .toStdString()};
    };
    if (trimmed.isEmpty())
        return refuse("it is empty");
    // StrictMode makes QUrl refuse malformed text rather than tolerantly repair it, so such input
    // fails the validity check below.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return refuse("not an address");
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return refuse("the scheme must be http or https, e.g. http://192.168.1.50");
    if (url.host().isEmpty())
        return refuse("no host name");
    if (url.hasQuery() || url.hasFragment())
        return refuse("a query or fragment cannot stand before the command's path");
    // The trimmed text becomes the Result's value through its implicit constructor.
    return trimmed;
}

} // namespace device
