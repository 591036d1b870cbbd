// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QImage>

namespace intake {

// What the browser page wastes around its content: columns on the left and right,
// rows at the top and bottom of a snapshot of the browser's client area.
inline constexpr int kTrimLeft = 50;
inline constexpr int kTrimRight = 50;
inline constexpr int kTrimTop = 80;
inline constexpr int kTrimBottom = 20;

// `TrimSnapshot`: replaces `Snapshot` (W x H) by its (W - 100) x (H - 100) part whose
// pixel (x, y) is the old (x + 50, y + 80). A snapshot of 100 pixels or less in
// either direction would leave nothing: it stays as it is and an error says so.
[[nodiscard]] conversion::Status TrimSnapshot(QImage &Snapshot);

} // namespace intake
