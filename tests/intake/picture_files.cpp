// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_files.h"

#include <QBuffer>
#include <QFile>

#include <random>

namespace intake::test {

QString PictureFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString fileName = path(name);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test picture %s", qPrintable(fileName));
    return fileName;
}

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qFatal("Qt cannot write %s", format);
    return bytes;
}

QImage solidPicture(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QImage noisePicture(int width, int height, unsigned seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return picture;
}

Bgr pixelAt(const colour::Image &canvas, int x, int y)
{
    const std::uint8_t *p = canvas.row(y) + x * colour::Image::kBytesPerPixel;
    return {p[0], p[1], p[2]};
}

Bgr pixelAt(const QImage &picture, int x, int y)
{
    const QRgb rgb = picture.pixel(x, y);
    return {std::uint8_t(qBlue(rgb)), std::uint8_t(qGreen(rgb)), std::uint8_t(qRed(rgb))};
}

} // namespace intake::test
