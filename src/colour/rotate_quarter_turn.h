// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pixel_view.h"

namespace colour {

// Target becomes Source turned a quarter turn clockwise: Target is resized to
// Source.height x Source.width, and Source pixel (x, y) lands at (H - 1 - y, x).
// No resampling; an empty Source gives an empty Target. Target always has 4 bytes a
// pixel: a 3-byte Source gets 0xFF as fourth byte. A Target already of the right
// size is overwritten without being reallocated. The two must not share memory.
void RotateQuarterTurn(PixelView Source, Image &Target);

} // namespace colour
