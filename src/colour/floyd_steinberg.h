// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pixel_view.h"

namespace colour {

// Reduces every channel to 0 or 255 in place (every pixel to black or white when
// blackAndWhite), diffusing the integer error 7/16, 3/16, 5/16, 1/16 straight into
// the neighbours' bytes, each sum clamped to 0..255. Left to right on every row.
// The fourth byte of a 4-byte pixel keeps its value (it is stored back unchanged).
void FloydSteinbergDither(PixelView picture, bool blackAndWhite);

} // namespace colour
