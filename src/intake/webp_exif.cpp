// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/webp_exif.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

namespace intake {

namespace {

// "RIFF", the size of what follows, "WEBP"; then chunks of a four-letter tag, a
// little-endian size and the data, padded to an even length.
constexpr qint64 kRiffHeaderLength = 12;
constexpr qint64 kChunkHeaderLength = 8;
// Camera files hold a handful of chunks; a list longer than this is not walked to its end.
constexpr int kMostChunks = 64;
// The orientation sits in the first directory, near the start of the Exif data; a
// thumbnail or maker notes after it are not read.
constexpr qint64 kMostExifBytes = 64 * 1024;

qint64 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    qint64 value = 0;
    for (qsizetype i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

ExifOrientation findExifChunk(QIODevice &device)
{
    if (!device.seek(0))
        return {};
    const QByteArray riff = device.read(kRiffHeaderLength);
    if (riff.size() != kRiffHeaderLength || !riff.startsWith("RIFF") || !riff.endsWith("WEBP"))
        return {};
    const qint64 end = std::min(device.size(), kChunkHeaderLength + littleEndian32(riff, 4));
    qint64 at = kRiffHeaderLength;
    for (int chunk = 0; chunk < kMostChunks && at + kChunkHeaderLength <= end; ++chunk) {
        if (!device.seek(at))
            return {};
        const QByteArray header = device.read(kChunkHeaderLength);
        if (header.size() != kChunkHeaderLength)
            return {};
        const QByteArrayView tag = QByteArrayView(header).first(4);
        // Only an extended file carries metadata.
        if (chunk == 0 && tag != "VP8X")
            return {};
        const qint64 size = littleEndian32(header, 4);
        if (tag == "EXIF")
            return readTiffExifOrientation(device.read(std::min({size, end - at - kChunkHeaderLength, kMostExifBytes})));
        at += kChunkHeaderLength + size + (size & 1);
    }
    return {};
}

} // namespace

ExifOrientation readWebpExifOrientation(QIODevice &device)
{
    const qint64 resume = device.pos();
    const ExifOrientation orientation = findExifChunk(device);
    device.seek(resume);
    return orientation;
}

} // namespace intake
