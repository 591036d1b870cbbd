// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_files.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>

#include <random>
#include <vector>

namespace intake::test {

// The file is opened write-only inside the temporary folder that path() resolves. A failed open or
// a short write stops the test program through qFatal, so a test never runs on a missing or
// partial picture.
QString PictureFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString fileName = path(name);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test picture %s", qPrintable(fileName));
    return fileName;
}

// The picture is saved into a QBuffer that grows `bytes` in memory. A quality of -1 leaves the
// choice to Qt. Any failure to save, such as a format Qt cannot write, ends the program rather
// than returning empty bytes.
QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qFatal("Qt cannot write %s", format);
    return bytes;
}

QByteArray progressiveJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt's JPEG writer is asked for a progressive scan at a fixed quality of 90, so the output
    // does not depend on Qt's default quality.
    QImageWriter writer(&buffer, "JPG");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(90);
    if (!writer.write(image))
        qFatal("Qt cannot write a progressive JPEG");
    return bytes;
}

QImage solidPicture(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QByteArray redGif()
{
    // Screen 1 x 1 with a two-entry palette (red, black); one image of palette index 0,
    // LZW-coded as clear, 0, end.
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                      "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                      35);
}

QByteArray adobeCmykJpeg(int width, int height, std::uint8_t cyan, std::uint8_t magenta,
                         std::uint8_t yellow, std::uint8_t black)
{
    // The compressor writes to a buffer that libjpeg allocates through jpeg_mem_dest. The result
    // is copied into a QByteArray only after jpeg_finish_compress has set the final size, and then
    // the buffer is released with std::free.
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error); // a fixture that fails ends the test program
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // jpeg_set_defaults reads in_color_space to choose the stored colour space, so it must come
    // after in_color_space is set.
    jpeg_set_defaults(&info);
    // The TRUE here forces baseline quantisation tables. Quality 95 keeps the decoded colour close
    // to the one asked for.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Every component is written as 255 minus the ink amount, so full cyan (255) is stored as 0.
    // The picture is one colour, so a single row is built once and passed for every scanline until
    // next_scanline reaches the height.
    std::vector<JSAMPLE> row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), {JSAMPLE(255 - cyan), JSAMPLE(255 - magenta), JSAMPLE(255 - yellow),
                               JSAMPLE(255 - black)});
    JSAMPROW rows[1] = {row.data()};
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows, 1);
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    std::free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

QImage quarterPicture(int width, int height, const std::array<QColor, 4> &colours)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    // Halves are rounded down, and the right and bottom quarters take the remainder. A width of 5
    // gives a left part 2 wide and a right part 3 wide, so no pixel is left unpainted.
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    painter.fillRect(0, 0, halfWidth, halfHeight, colours[0]);
    painter.fillRect(halfWidth, 0, width - halfWidth, halfHeight, colours[1]);
    painter.fillRect(0, halfHeight, halfWidth, height - halfHeight, colours[2]);
    painter.fillRect(halfWidth, halfHeight, width - halfWidth, height - halfHeight, colours[3]);
    return picture;
}

namespace {

// The value is written in the chosen byte order. For example, 42 becomes 00 2A in big-endian and
// 2A 00 in little-endian.
void append16(QByteArray &bytes, quint16 value, bool bigEndian)
{
    char raw[2];
    bigEndian ? qToBigEndian(value, raw) : qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void append32(QByteArray &bytes, quint32 value, bool bigEndian)
{
    char raw[4];
    bigEndian ? qToBigEndian(value, raw) : qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

} // namespace

QByteArray exifBody(quint16 orientation, bool bigEndian)
{
    QByteArray body("Exif\0\0", 6);
    body.append(bigEndian ? "MM" : "II");
    append16(body, 42, bigEndian);
    // This offset counts from the start of the TIFF header, not from the buffer, so the directory
    // sits at 6 + 8.
    append32(body, 8, bigEndian);
    // The directory has two entries of 12 bytes each: tag, type, count and a 4-byte value field.
    append16(body, 2, bigEndian);
    append16(body, 0x010F, bigEndian); // make: ASCII, the 4 bytes "Cam\0" in place
    append16(body, 2, bigEndian);
    append32(body, 4, bigEndian);
    body.append("Cam\0", 4);
    append16(body, 0x0112, bigEndian);
    append16(body, 3, bigEndian);
    append32(body, 1, bigEndian);
    append16(body, orientation, bigEndian);
    // A SHORT fills only half of the 4-byte value field, so two zero bytes complete it.
    append16(body, 0, bigEndian);
    // A next-directory offset of zero ends the chain after this one directory.
    append32(body, 0, bigEndian);
    return body;
}

QByteArray withApp1(const QByteArray &jpeg, const QByteArray &body)
{
    QByteArray segment("\xFF\xE1");
    // The segment length counts its own two bytes plus the body, but not the FF E1 marker. A
    // 42-byte body gives a length of 44.
    append16(segment, quint16(body.size() + 2), true);
    segment.append(body);
    // Offset 2 is right after the FF D8 start-of-image marker, so the segment comes before every
    // other segment of `jpeg`.
    return QByteArray(jpeg).insert(2, segment);
}

QImage noisePicture(int width, int height, unsigned seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run. The low 24 bits of each draw become the
    // RGB value, and alpha is forced to opaque.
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
    // The first three bytes of each canvas pixel are read as blue, green and red, in memory order.
    const std::uint8_t *p = canvas.row(y) + x * colour::Image::kBytesPerPixel;
    return {p[0], p[1], p[2]};
}

Bgr pixelAt(const QImage &picture, int x, int y)
{
    const QRgb rgb = picture.pixel(x, y);
    // The Qt pixel is reordered into the same blue, green, red layout, so pictures from both
    // sources compare directly with ==.
    return {std::uint8_t(qBlue(rgb)), std::uint8_t(qGreen(rgb)), std::uint8_t(qRed(rgb))};
}

void writeSolidJpeg(const QString &path, int width, int height, QColor colour)
{
    std::FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        qFatal("cannot write test picture %s", qPrintable(path));
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // The compressed data streams straight into the file. The compressor is destroyed before the
    // file is closed, which flushes its last bytes first.
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), {JSAMPLE(colour.red()), JSAMPLE(colour.green()), JSAMPLE(colour.blue())});
    JSAMPROW rows[1] = {row.data()};
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

QByteArray repeatFirstScan(const QByteArray &jpeg, int times)
{
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    // The scan's entropy-coded data runs to the next marker: FF, then neither a stuffed
    // zero nor a restart marker.
    qsizetype end = scan + 2;
    // The search starts after the FF DA marker itself. Markers FF 00 (a stuffed byte) and FF D0 to
    // FF D7 (restart markers) belong to the scan, so they are skipped.
    while ((end = jpeg.indexOf('\xFF', end + 1)) >= 0) {
        const auto next = quint8(jpeg[end + 1]);
        if (next != 0x00 && (next < 0xD0 || next > 0xD7))
            break;
    }
    // The head up to `end` already holds the first scan once, and the scan (header and data) then
    // follows `times` more times. With `times` 2, the first scan appears three times in a row
    // before the remaining scans.
    return jpeg.left(end) + jpeg.mid(scan, end - scan).repeated(times) + jpeg.mid(end);
}

namespace {

quint32 crc32(QByteArrayView bytes)
{
    // This is the bitwise reflected CRC-32 that PNG uses: start from all ones, then invert at the
    // end. The mask 0u - (crc & 1u) is all ones only when the low bit is set, so the polynomial is
    // XORed in only then.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG signature is 8 bytes; IHDR's length, type and 13 data bytes follow.
constexpr qsizetype kHeaderType = 12;
// The result, 29, is the offset of IHDR's checksum. Offset kHeaderEnd + 4 (33) is where the next
// chunk begins.
constexpr qsizetype kHeaderEnd = kHeaderType + 4 + 13;

} // namespace

QByteArray pngClaimingSize(QByteArray png, quint32 width, quint32 height)
{
    // Width goes at offset 16 and height at 20, both big-endian as PNG requires. The checksum is
    // then recomputed over the type and the 13 data bytes, so the changed header still passes its
    // CRC check.
    qToBigEndian(width, png.data() + kHeaderType + 4);
    qToBigEndian(height, png.data() + kHeaderType + 8);
    qToBigEndian(crc32(QByteArrayView(png).sliced(kHeaderType, 4 + 13)), png.data() + kHeaderEnd);
    return png;
}

QByteArray interlacedPng(const QImage &image)
{
    // Conversion to RGB888 gives packed 3-byte pixels per row, matching the 8-bit RGB layout
    // declared in the header below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Each block libpng produces is appended to `bytes`, which reaches the callback as the io
    // pointer. No flush function is needed for memory.
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, std::size_t length) {
            static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows.push_back(const_cast<png_bytep>(rgb.constScanLine(y)));
    // png_write_image runs the Adam7 passes itself from the full set of rows. The rows point into
    // `rgb`, which lives until the function returns.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

QByteArray pngWithDamagedTextChunk(const QByteArray &png)
{
    const QByteArray text = "Comment\0hello";
    QByteArray chunk(4, '\0');
    // The length field counts only the chunk data, not the type or the checksum.
    qToBigEndian(quint32(text.size()), chunk.data());
    chunk += "tEXt" + text + QByteArray("\0\0\0\0", 4); // a checksum of zero is wrong here
    // The chunk goes right after IHDR's checksum, before every other chunk of `png`.
    return png.left(kHeaderEnd + 4) + chunk + png.mid(kHeaderEnd + 4);
}

QByteArray withPngExif(const QByteArray &png, const QByteArray &exif)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(exif.size()), chunk.data());
    chunk += "eXIf" + exif;
    QByteArray checksum(4, '\0');
    // The checksum covers the type and the data; the slice skips the 4-byte length field.
    qToBigEndian(crc32(QByteArrayView(chunk).sliced(4)), checksum.data());
    return png.left(kHeaderEnd + 4) + chunk + checksum + png.mid(kHeaderEnd + 4);
}

namespace {

void appendLittleEndian(QByteArray &bytes, quint32 value, int size)
{
    // The lowest byte is written first. For example, 99 with a size of 3 gives 63 00 00.
    for (int i = 0; i < size; ++i)
        bytes.append(char(value >> (8 * i) & 0xFF));
}

QByteArray riffChunk(const char *tag, const QByteArray &data)
{
    QByteArray chunk(tag, 4);
    // The size field holds the unpadded data length. An odd-sized payload gets one zero byte after
    // it, so the next chunk starts on an even offset: 5 bytes of data make a 14-byte chunk.
    appendLittleEndian(chunk, quint32(data.size()), 4);
    chunk += data;
    if (data.size() % 2 != 0)
        chunk += '\0';
    return chunk;
}

} // namespace

QByteArray withWebpExif(const QByteArray &webp, QSize size, const QByteArray &exif)
{
    // The 12 bytes are "RIFF", the size field and "WEBP". Dropping them keeps only the chunks of
    // `webp`.
    constexpr qsizetype kRiffHeader = 12;
    QByteArray extended;
    appendLittleEndian(extended, 0x08, 4); // flags: Exif present
    // The canvas size is stored minus one in 3 bytes each, so a width of 640 is written as 639.
    appendLittleEndian(extended, quint32(size.width() - 1), 3);
    appendLittleEndian(extended, quint32(size.height() - 1), 3);
    const QByteArray chunks = riffChunk("VP8X", extended) + webp.mid(kRiffHeader) + riffChunk("EXIF", exif);
    QByteArray file("RIFF");
    // The RIFF size counts "WEBP" and the chunks, but not "RIFF" or the size field itself; hence
    // the + 4.
    appendLittleEndian(file, quint32(chunks.size() + 4), 4);
    return file + "WEBP" + chunks;
}

namespace {

heif_error appendTo(heif_context *, const void *data, size_t size, void *bytes)
{
    static_cast<QByteArray *>(bytes)->append(static_cast<const char *>(data), qsizetype(size));
    // The callback always reports success, so every failure of the write comes from libheif
    // itself.
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

QByteArray heifPicture(const QImage &image, bool av1, int orientation, const QByteArray &exif)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    QByteArray bytes;
    // When this libheif has no encoder for the format, nothing is encoded and the empty `bytes` is
    // returned after the context is freed.
    if (heif_context_get_encoder_for_format(context, av1 ? heif_compression_AV1 : heif_compression_HEVC, &encoder)
            .code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_image *picture = nullptr;
        heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture);
        heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
        int stride = 0;
        std::uint8_t *plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // The row stride may exceed width × 3. The product is widened before multiplying
                // so that large pictures cannot overflow int.
                std::uint8_t *rgb = plane + std::ptrdiff_t(stride) * y + x * 3;
                rgb[0] = std::uint8_t(qRed(pixel));
                rgb[1] = std::uint8_t(qGreen(pixel));
                rgb[2] = std::uint8_t(qBlue(pixel));
            }
        heif_encoding_options *options = heif_encoding_options_alloc();
        options->image_orientation = heif_orientation(orientation);
        heif_image_handle *handle = nullptr;
        // Bytes are written only if encoding succeeds and, when `exif` is non-empty, the Exif
        // block is also added. Otherwise the result stays empty.
        if (heif_context_encode_image(context, picture, encoder, options, &handle).code == heif_error_Ok
            && (exif.isEmpty()
                || heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())).code
                       == heif_error_Ok)) {
            // Version 1 of the writer interface is used, with `bytes` passed through as the
            // callback's user data.
            heif_writer writer{1, appendTo};
            heif_context_write(context, &writer, &bytes);
        }
        heif_image_handle_release(handle);
        heif_encoding_options_free(options);
        heif_image_release(picture);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return bytes;
}

} // namespace intake::test
