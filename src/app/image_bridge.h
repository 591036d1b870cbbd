// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/pixel_view.h"

#include <QImage>

namespace app {

// Hands a converted picture to the widgets without copying its pixels: the QImage
// (Format_RGB32) takes the picture over and frees it with its last copy.
[[nodiscard]] QImage toQImage(colour::Image &&picture);

// A QImage (Format_RGB32) with its own copy of a 4-byte picture, which may be a
// part of a larger one.
[[nodiscard]] QImage copyToQImage(const colour::PixelView &picture);

} // namespace app
