// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/frame_buffer.h"

#include <QByteArray>

namespace intake {

// The frame as the panel shows it (conversion::renderFrame), encoded as PNG.
// `data` must be conversion::kFrameBytes long. Empty only if encoding failed.
[[nodiscard]] QByteArray encodeFramePng(const conversion::FrameBuffer &data);
// The same painted in `colours` (conversion::renderFrame's second form).
[[nodiscard]] QByteArray encodeFramePng(const conversion::FrameBuffer &data,
                                        const conversion::DisplayColours &colours);

} // namespace intake
