// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QString>

namespace device {

// Checks a controller's base address as a user typed it: blanks around it are dropped;
// it must be an http or https address with a host name (a port and a path are
// allowed, a query or fragment is not). Returns the trimmed text; the error names the
// rule that is broken, e.g. for "file:///etc" or "192.168.1.50" without a scheme.
[[nodiscard]] conversion::Result<QString> checkedControllerAddress(const QString &text);

} // namespace device
