// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_bridge.h"

namespace app {

QImage toQImage(colour::Image &&picture)
{
    if (picture.empty())
        return {};
    // The picture moves to the heap so its pixels outlive this call; the cleanup function deletes
    // it once the last QImage sharing those pixels is destroyed.
    auto *owned = new colour::Image(std::move(picture));
    return QImage(
        owned->data(), owned->width(), owned->height(), owned->stride(), QImage::Format_RGB32,
        [](void *info) { delete static_cast<colour::Image *>(info); }, owned);
}

QImage copyToQImage(const colour::PixelView &picture)
{
    if (picture.empty())
        return {};
    Q_ASSERT(picture.bytesPerPixel == colour::Image::kBytesPerPixel);
    // copy() gives the image its own pixels, so the view's buffer may go away afterwards.
    return QImage(picture.pixels, picture.width, picture.height, picture.stride, QImage::Format_RGB32)
        .copy();
}

} // namespace app
