// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QJsonObject>
#include <QString>

namespace frame {

// The frame's small state files (history, status) are JSON objects.

// Reads one. The error is what follows the file's name in a message: "cannot be read
// (…)" or "is damaged (… at byte N)".
[[nodiscard]] conversion::Result<QJsonObject> readJsonObject(const QString &path);

// Writes one whole, to a temporary file renamed over the old one, so a reader or a
// crash never meets half a file.
[[nodiscard]] conversion::Status writeJsonObject(const QString &path, const QJsonObject &object);

} // namespace frame
