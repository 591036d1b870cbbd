// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pixel_view.h"

namespace colour {

// Target becomes Source turned a quarter turn clockwise: Target is resized to
// Source.height x Source.width, and Source pixel (x, y) lands at (H - 1 - y, x).
// No resampling; an empty Source gives an empty Target. Source must have 4 bytes
// a pixel; the two must not share memory.
void RotateQuarterTurn(PixelView Source, Image &Target);

} // namespace colour
