// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/pixel_view.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdint>

namespace intake::test {

// Test pictures are made when the tests run, in a folder removed afterwards.
class PictureFolder {
public:
    // Writes `bytes` under `name` and returns the full path.
    QString write(const QString &name, const QByteArray &bytes) const;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// The bytes of `image` saved by Qt in `format` ("BMP", "PNG", "JPG", ...).
QByteArray encode(const QImage &image, const char *format, int quality = -1);

// `image` as a progressive JPEG, which libjpeg decodes from a whole-picture buffer.
QByteArray progressiveJpeg(const QImage &image);

QImage solidPicture(int width, int height, QColor colour);

// Qt writes no GIF: a 1 x 1 picture of one red pixel, made by hand.
QByteArray redGif();

// A JPEG of one CMYK colour, stored inverted with an Adobe marker as Photoshop does;
// Qt writes no CMYK.
QByteArray adobeCmykJpeg(int width, int height, std::uint8_t cyan, std::uint8_t magenta,
                         std::uint8_t yellow, std::uint8_t black);

// Four quarters of one colour each, in reading order: top left, top right, bottom
// left, bottom right.
QImage quarterPicture(int width, int height, const std::array<QColor, 4> &colours);

// The body of a JPEG APP1 segment as a camera writes it: Exif header, TIFF header in
// the byte order asked for, and a first directory of a make tag and the orientation
// tag. The TIFF header is at offset 6, the directory at 14, the orientation entry at
// 28 and its value at 36.
QByteArray exifBody(quint16 orientation, bool bigEndian);

// `jpeg` with an APP1 segment holding `body` right after its start marker.
QByteArray withApp1(const QByteArray &jpeg, const QByteArray &body);

// Every pixel a different colour, so that any shift or mix shows.
QImage noisePicture(int width, int height, unsigned seed = 1);

struct Bgr {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    friend bool operator==(const Bgr &, const Bgr &) = default;
};

Bgr pixelAt(const colour::Image &canvas, int x, int y);
Bgr pixelAt(const QImage &picture, int x, int y);

} // namespace intake::test

namespace intake::test {

// Writes a width x height baseline JPEG of one colour to `path` a row at a time, so that
// a picture of many megapixels needs no buffer of its size.
void writeSolidJpeg(const QString &path, int width, int height, QColor colour);

// `jpeg` (progressive) with its first scan repeated `times` more times.
QByteArray repeatFirstScan(const QByteArray &jpeg, int times);

// `png` with the width and height of its header replaced, checksum mended.
QByteArray pngClaimingSize(QByteArray png, quint32 width, quint32 height);

// `image` as an interlaced (Adam7) PNG, which Qt does not write.
QByteArray interlacedPng(const QImage &image);

// `image` encoded by libheif as HEIC (HEVC) or, with `av1`, as AVIF; empty when this
// libheif has no such encoder.
// `orientation` (1 to 8, as in Exif) is written as the file's own turns (irot and imir
// boxes), `exif` as its Exif block.
QByteArray heifPicture(const QImage &image, bool av1, int orientation = 1, const QByteArray &exif = {});

// `png` with an eXIf chunk holding `exif` right after its header chunk.
QByteArray withPngExif(const QByteArray &png, const QByteArray &exif);

// `webp` (a simple file: one VP8 or VP8L chunk) of a `size` picture as an extended
// file with a VP8X chunk first and an EXIF chunk holding `exif` last.
QByteArray withWebpExif(const QByteArray &webp, QSize size, const QByteArray &exif);

// `png` with a text chunk whose checksum is wrong, which libpng warns about and skips.
QByteArray pngWithDamagedTextChunk(const QByteArray &png);

} // namespace intake::test
