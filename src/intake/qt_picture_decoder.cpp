// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/qt_picture_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace intake {

conversion::Result<QImage> decodeWithQt(const QByteArray &bytes, const char *format,
                                        const std::string &invalidText)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        return conversion::Error{invalidText};
    return image;
}

conversion::Result<QImage> renderSvg(const QByteArray &bytes)
{
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return conversion::Error{"SVG drawing is not valid"};
    const QSize size = renderer.defaultSize();
    if (size.isEmpty())
        return QImage(); // the caller rejects pictures without pixels
    // The same ceiling Qt's decoders keep for raster pictures.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
        return conversion::Error{"SVG drawing is too large"};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return conversion::Error{"SVG drawing is too large"};
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace intake
