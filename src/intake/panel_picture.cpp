// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/panel_picture.h"

#include "intake/jpeg_stream_decoder.h"
#include "intake/picture_format.h"
#include "intake/qt_picture_decoder.h"
#include "intake/streaming_resampler.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

namespace intake {

namespace {

using conversion::Error;
using conversion::Result;

// Only a picture thousands of times wider than high (or the reverse) scales past this;
// holding it there keeps every rectangle edge within int.
constexpr double kLargestScaledSize = 1 << 30;

// The default floating-point rounding mode sends exact halves to the even neighbour.
int roundHalfToEven(double value)
{
    return static_cast<int>(std::nearbyint(std::min(value, kLargestScaledSize)));
}

colour::Image backgroundCanvas(const Placement &placement, colour::Rgb background)
{
    colour::Image canvas(placement.canvasWidth, placement.canvasHeight);
    canvas.fill(background.red, background.green, background.blue);
    return canvas;
}

Error emptyPicture(int width, int height)
{
    return Error{"Picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")"};
}

// Compressed pictures are small next to what they decode to, so the file is read whole.
Result<QByteArray> readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error{"Cannot open file \"" + fileName.toStdString() + "\". " + file.errorString().toStdString()};
    return bytes;
}

Result<colour::Image> drawJpeg(const QByteArray &bytes, bool crop, colour::Rgb background)
{
    JpegStreamDecoder decoder(bytes);
    if (auto header = decoder.readHeader(); !header)
        return header.error();
    if (decoder.width() <= 0 || decoder.height() <= 0)
        return emptyPicture(decoder.width(), decoder.height());
    if (!fitsAllocationLimit(decoder.width(), decoder.height()))
        return pictureTooLarge(decoder.width(), decoder.height());
    const Placement placement = placeOnCanvas(decoder.width(), decoder.height(), crop);
    colour::Image canvas = backgroundCanvas(placement, background);
    StreamingResampler resampler(decoder.width(), decoder.height(), placement, canvas,
                                 JpegStreamDecoder::kBytesPerPixel);
    if (auto decoded = decoder.decodeInto(resampler); !decoded)
        return decoded.error();
    return canvas;
}

// Transparency is dropped by keeping each pixel's own colour and ignoring its alpha;
// fully transparent pixels come out in whatever colour the file stores for them.
Result<colour::Image> drawImage(const Result<QImage> &decoded, bool crop, colour::Rgb background)
{
    if (!decoded)
        return decoded.error();
    const QImage &picture = decoded.value();
    if (picture.width() <= 0 || picture.height() <= 0)
        return emptyPicture(picture.width(), picture.height());
    const QImage source = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                            : QImage::Format_RGB32);
    const Placement placement = placeOnCanvas(source.width(), source.height(), crop);
    colour::Image canvas = backgroundCanvas(placement, background);
    StreamingResampler resampler(source.width(), source.height(), placement, canvas);
    for (int y = resampler.firstNeededRow(); y < resampler.endNeededRow(); ++y)
        resampler.addRow(y, source.constScanLine(y));
    return canvas;
}

Result<colour::Image> drawByContent(const QString &fileName, const QByteArray &bytes, bool crop,
                                    colour::Rgb background)
{
    switch (sniffContent(bytes)) {
    case ContentFormat::Bitmap:
        return drawImage(decodeWithQt(bytes, "bmp", "Bitmap image is not valid"), crop, background);
    case ContentFormat::Gif:
        return drawImage(decodeWithQt(bytes, "gif", "GIF image is not valid"), crop, background);
    case ContentFormat::Jpeg:
        return drawJpeg(bytes, crop, background);
    case ContentFormat::Png:
        return drawImage(decodeWithQt(bytes, "png", "PNG image is not valid"), crop, background);
    case ContentFormat::Tiff:
        return drawImage(decodeWithQt(bytes, "tiff", "TIFF image is not valid"), crop, background);
    case ContentFormat::Svg:
        return drawImage(renderSvg(bytes), crop, background);
    case ContentFormat::Unrecognised:
        break;
    }
    return Error{"File \"" + fileName.toStdString() +
                 "\" holds no BMP, GIF, JPEG, PNG, TIFF or SVG picture"};
}

} // namespace

Placement placeOnCanvas(int width, int height, bool crop)
{
    assert(width > 0 && height > 0);
    const bool landscape = double(width) / double(height) >= 4.0 / 3.0;
    Placement placement;
    placement.canvasWidth = landscape ? kLandscapeWidth : kLandscapeHeight;
    placement.canvasHeight = landscape ? kLandscapeHeight : kLandscapeWidth;
    const double scaleX = double(placement.canvasWidth) / width;
    const double scaleY = double(placement.canvasHeight) / height;
    placement.scale = crop ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
    const int scaledWidth = roundHalfToEven(width * placement.scale);
    const int scaledHeight = roundHalfToEven(height * placement.scale);
    // Integer division truncates toward zero: an odd overflow loses its extra pixel
    // on the right or bottom.
    placement.left = (placement.canvasWidth - scaledWidth) / 2;
    placement.top = (placement.canvasHeight - scaledHeight) / 2;
    placement.right = placement.left + scaledWidth;
    placement.bottom = placement.top + scaledHeight;
    return placement;
}

Result<colour::Image> LoadPanelPicture(const QString &FileName, bool Crop, colour::Rgb background)
{
    const QString extension = QFileInfo(FileName).suffix();
    const ExtensionRule rule = ruleForExtension(extension);
    if (rule == ExtensionRule::Unknown)
        return Error{"Unknown picture file extension (." + extension.toStdString() + ")"};
    if (rule == ExtensionRule::Metafile)
        return Error{"Metafile pictures (." + extension.toStdString() + ") cannot be converted"};

    const Result<QByteArray> read = readWholeFile(FileName);
    if (!read)
        return read.error();
    const QByteArray &bytes = read.value();
    switch (rule) {
    case ExtensionRule::Bitmap:
        return drawImage(decodeWithQt(bytes, "bmp", "Bitmap image is not valid"), Crop, background);
    case ExtensionRule::Jpeg:
        return drawJpeg(bytes, Crop, background);
    case ExtensionRule::ByContent:
        return drawByContent(FileName, bytes, Crop, background);
    case ExtensionRule::Icon:
        return drawImage(decodeWithQt(bytes, "ico", "Icon image is not valid"), Crop, background);
    case ExtensionRule::Metafile:
    case ExtensionRule::Unknown:
        break;
    }
    return Error{"Unknown picture file extension (." + extension.toStdString() + ")"};
}

} // namespace intake
