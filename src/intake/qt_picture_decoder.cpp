// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/qt_picture_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <string>

namespace intake {

bool fitsAllocationLimit(int width, int height)
{
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return limit <= 0 || qint64(width) * height * 4 <= limit;
}

conversion::Error pictureTooLarge(int width, int height)
{
    return conversion::Error{"Picture is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels)"};
}

conversion::Result<QImage> decodeWithQt(const QByteArray &bytes, const char *format,
                                        const std::string &invalidText)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (const QSize size = reader.size(); size.isValid() && !fitsAllocationLimit(size.width(), size.height()))
        return pictureTooLarge(size.width(), size.height());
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
    QImage image;
    if (fitsAllocationLimit(size.width(), size.height()))
        image = QImage(size, QImage::Format_RGB32);
    if (image.isNull())
        return pictureTooLarge(size.width(), size.height());
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace intake
