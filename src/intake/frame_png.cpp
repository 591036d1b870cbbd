// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_png.h"

#include <QBuffer>
#include <QImage>

namespace intake {

QByteArray encodeFramePng(const conversion::FrameBuffer &data)
{
    return encodeFramePng(data, colour::PanelDisplayColours);
}

QByteArray encodeFramePng(const conversion::FrameBuffer &data, const conversion::DisplayColours &colours)
{
    const colour::Image frame = conversion::renderFrame(data, colours);
    // Our pixels are stored blue, green, red, 0xFF: QImage's RGB32 on little-endian machines.
    const QImage wrapped(frame.data(), frame.width(), frame.height(), qsizetype(frame.stride()),
                         QImage::Format_RGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!wrapped.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace intake
