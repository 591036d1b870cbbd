// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/exif_orientation.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace intake {

namespace {

// The orientation tag's number and the TIFF type code of SHORT, an unsigned 16-bit value.
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr qsizetype kExifHeaderLength = 6;
// The explicit length keeps both NUL bytes, where a view built from the literal alone would stop
// at the first.
constexpr QByteArrayView kExifHeader("Exif\0\0", kExifHeaderLength);
constexpr qsizetype kTiffHeaderLength = 8;
// Each directory entry is tag (2 bytes), type (2), count (4), then value or offset (4).
constexpr qsizetype kDirectoryEntryLength = 12;

// The TIFF data of an Exif block, read in the byte order its header names; every read
// is bounds-checked and yields nothing past the end.
class TiffReader {
public:
    TiffReader(QByteArrayView bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    std::optional<std::uint16_t> u16(qsizetype offset) const
    {
        // Checking offset + 2 also refuses a read that starts inside the data but runs past its
        // end.
        if (offset < 0 || offset + 2 > m_bytes.size())
            return std::nullopt;
        const auto b0 = std::uint8_t(m_bytes[offset]);
        const auto b1 = std::uint8_t(m_bytes[offset + 1]);
        // With "MM" the first byte is high, with "II" the second: bytes 0x01 0x12 read as 0x0112
        // or 0x1201.
        return m_bigEndian ? std::uint16_t(b0 << 8 | b1) : std::uint16_t(b1 << 8 | b0);
    }

    std::optional<std::uint32_t> u32(qsizetype offset) const
    {
        // Two 16-bit halves in the same byte order, the high half first when big-endian; if either
        // half is out of range the whole read gives nothing.
        const auto high = u16(m_bigEndian ? offset : offset + 2);
        const auto low = u16(m_bigEndian ? offset + 2 : offset);
        if (!high || !low)
            return std::nullopt;
        return std::uint32_t(*high) << 16 | *low;
    }

private:
    QByteArrayView m_bytes;
    bool m_bigEndian;
};

std::optional<int> orientationIn(QByteArrayView tiff)
{
    if (tiff.size() < kTiffHeaderLength)
        return std::nullopt;
    const bool bigEndian = tiff.startsWith("MM");
    if (!bigEndian && !tiff.startsWith("II"))
        return std::nullopt;
    const TiffReader reader(tiff, bigEndian);
    // Comparing the optional with 42 is also false when the read failed.
    if (reader.u16(2) != 42)
        return std::nullopt;
    // Offsets count from the start of the TIFF header, which is why callers slice off the Exif
    // prefix first.
    const auto directory = reader.u32(4);
    if (!directory || *directory > std::uint32_t(tiff.size()))
        return std::nullopt;
    // An offset at or near the end fails here, since the two-byte entry count must fit.
    const auto entries = reader.u16(qsizetype(*directory));
    if (!entries)
        return std::nullopt;
    for (int i = 0; i < *entries; ++i) {
        // Entries follow the two-byte count, 12 bytes each: with the directory at 8, entry 0
        // starts at 10 and entry 1 at 22.
        const qsizetype entry = qsizetype(*directory) + 2 + i * kDirectoryEntryLength;
        const auto tag = reader.u16(entry);
        // A directory cut short ends the search with nothing instead of skipping ahead.
        if (!tag)
            return std::nullopt;
        if (*tag != kOrientationTag)
            continue;
        // A SHORT of count 1 sits in the first two bytes of the value field.
        if (reader.u16(entry + 2) != kShortType || reader.u32(entry + 4) != 1u)
            return std::nullopt;
        // The first orientation entry decides; a value past the end gives nothing.
        return reader.u16(entry + 8);
    }
    return std::nullopt;
}

ExifOrientation orientationOfTiff(QByteArrayView tiff)
{
    const std::optional<int> value = orientationIn(tiff);
    // A value outside 1 to 8 falls back to the default of 1, just like a missing tag.
    if (!value || *value < 1 || *value > 8)
        return {};
    return ExifOrientation{*value};
}

} // namespace

ExifOrientation readExifOrientation(QByteArrayView app1)
{
    if (!app1.startsWith(kExifHeader))
        return {};
    return orientationOfTiff(app1.sliced(kExifHeaderLength));
}

ExifOrientation readTiffExifOrientation(QByteArrayView exif)
{
    return orientationOfTiff(exif.startsWith(kExifHeader) ? exif.sliced(kExifHeaderLength) : exif);
}

Placement storedPlacement(const Placement &shown, ExifOrientation orientation)
{
    // Starting from `shown` means orientation 1 returns it unchanged. The mirrors are undone in
    // the shown canvas before the transpose swaps axes, the reverse of applyOrientation's order.
    Placement stored = shown;
    if (orientation.mirrorsColumns()) {
        // For example, canvas width 100 with shown columns 10 to 30, mirrored, becomes stored
        // columns 70 to 90.
        stored.left = shown.canvasWidth - shown.right;
        stored.right = shown.canvasWidth - shown.left;
    }
    if (orientation.mirrorsRows()) {
        stored.top = shown.canvasHeight - shown.bottom;
        stored.bottom = shown.canvasHeight - shown.top;
    }
    if (orientation.transposes()) {
        std::swap(stored.canvasWidth, stored.canvasHeight);
        std::swap(stored.left, stored.top);
        std::swap(stored.right, stored.bottom);
    }
    return stored;
}

colour::Image applyOrientation(const colour::Image &stored, ExifOrientation orientation)
{
    const bool transposes = orientation.transposes();
    const int width = transposes ? stored.height() : stored.width();
    const int height = transposes ? stored.width() : stored.height();
    // Every pixel is written below, so the uninitialised buffer ends fully filled.
    colour::Image shown(width, height, colour::Image::Uninitialised);
    constexpr int kPixel = colour::Image::kBytesPerPixel;
    for (int y = 0; y < height; ++y) {
        std::uint8_t *out = shown.row(y);
        // Each shown pixel is fetched from its stored pixel: the mirrors act in shown coordinates,
        // then the axes swap when transposing. With orientation 6, a stored picture 4 wide and 3
        // high gives a shown one 3 by 4, and shown (0,0) has mirroredX 2 and mirroredY 0, so it
        // reads stored (0,2).
        const int mirroredY = orientation.mirrorsRows() ? height - 1 - y : y;
        for (int x = 0; x < width; ++x, out += kPixel) {
            const int mirroredX = orientation.mirrorsColumns() ? width - 1 - x : x;
            const int sourceX = transposes ? mirroredY : mirroredX;
            const int sourceY = transposes ? mirroredX : mirroredY;
            std::memcpy(out, stored.row(sourceY) + std::ptrdiff_t(sourceX) * kPixel, kPixel);
        }
    }
    return shown;
}

} // namespace intake
