// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

namespace device {

// Whether `target` is exempt from the proxy by a no_proxy list, as curl and most
// tools read it: entries separated by commas (blanks around them ignored, letter case
// ignored), each one of
//   "*"                          every host;
//   "example.com", ".example.com" that domain and every name below it;
//   "192.168.1.50", "::1", "[::1]" that address;
//   "10.0.0.0/8", "fd00::/8"     every address in that range;
// and a host, domain or bracketed address may end in ":PORT" to match that port only
// (the scheme's port when the target names none). A name is never resolved to match
// an address entry.
[[nodiscard]] bool bypassesProxy(const QString &noProxy, const QUrl &target);

} // namespace device
