// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/qt_picture_decoder.h"

#include "intake/decode_limits.h"
#include "intake/decoder_messages.h"
#include "intake/panel_picture.h"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace intake {

namespace {

// Passes a file through to a decoder until the stop request is set, then fails every
// read: Qt's decoders have no other way in, and each reads a few KiB at a time.
class StoppableDevice : public QIODevice {
public:
    StoppableDevice(QIODevice &source, const std::atomic<bool> *stop) : m_source(source), m_stop(stop)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return m_source.isSequential(); }
    qint64 size() const override { return m_source.size(); }
    bool seek(qint64 position) override { return QIODevice::seek(position) && m_source.seek(position); }
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return stopped() ? -1 : m_source.read(data, maxSize); }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_source;
    const std::atomic<bool> *m_stop;
};

// Qt's readers keep their own ceiling, QImageReader::allocationLimit, in MiB.
void raiseQtCeilingToBudget()
{
    const std::int64_t megabytes = fullDecodeBudget() >> 20;
    QImageReader::setAllocationLimit(int(std::min<std::int64_t>(megabytes, INT_MAX)));
}

quint32 littleEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// The bytes an uncompressed bitmap needs, from its headers; 0 when it is compressed or
// the headers say too little to tell. Qt's reader gives a picture of a file cut short
// without a word, its missing rows black.
qint64 bitmapBytesNeeded(const QByteArray &head)
{
    constexpr int kFileHeader = 14;
    if (head.size() < kFileHeader + 16)
        return 0;
    const qint64 pixelsAt = littleEndian(head, 10, 4);
    const quint32 infoSize = littleEndian(head, kFileHeader, 4);
    qint64 width = 0, height = 0, bitsPerPixel = 0, compression = 0;
    if (infoSize == 12) { // OS/2 bitmap core header
        width = littleEndian(head, 18, 2);
        height = littleEndian(head, 20, 2);
        bitsPerPixel = littleEndian(head, 24, 2);
    } else if (infoSize >= 40 && head.size() >= kFileHeader + 20) {
        width = qint32(littleEndian(head, 18, 4));
        height = qint32(littleEndian(head, 22, 4));
        bitsPerPixel = littleEndian(head, 28, 2);
        compression = littleEndian(head, 30, 4);
    }
    constexpr qint64 kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return 0;
    const qint64 rowBytes = (std::abs(width) * bitsPerPixel + 31) / 32 * 4;
    return pixelsAt + rowBytes * std::abs(height);
}

// Formats whose reader in Qt takes a file cut short for a whole one: the reason it
// is not whole, or empty.
std::string endsEarly(QIODevice &device, qint64 fileBytes, const char *format)
{
    const qint64 resume = device.pos();
    device.seek(0);
    const QByteArray head = device.read(64);
    std::string reason;
    if (qstrcmp(format, "bmp") == 0) {
        if (const qint64 needed = bitmapBytesNeeded(head); needed > fileBytes)
            reason = "the file ends early: " + std::to_string(fileBytes) + " of " + std::to_string(needed) + " bytes";
    } else if (qstrcmp(format, "gif") == 0) {
        // Every GIF ends in a trailer byte ';'.
        device.seek(fileBytes - 1);
        if (device.read(1) != ";")
            reason = "the file ends early: no GIF trailer";
    }
    device.seek(resume);
    return reason;
}

} // namespace

conversion::Result<QtDecoded> decodeWithQt(QIODevice &device, qint64 fileBytes, const char *format,
                                           const std::string &invalidText, const std::atomic<bool> *stop)
{
    // WebP and TIFF come from Qt's optional plugins, which a small system may lack.
    if (!QImageReader::supportedImageFormats().contains(format))
        return conversion::Error{invalidText + " (this system's Qt has no " + format + " image plugin)"};
    StoppableDevice stoppable(device, stop);
    DecoderMessages messages;
    QImageReader reader(&stoppable, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (const QSize size = reader.size(); size.isValid()) {
        // Decoded at up to four bytes a pixel, then handed on a strip at a time.
        if (conversion::Status fits = checkFullDecode(size.width(), size.height(), 4, fileBytes); !fits)
            return fits.error();
    }
    raiseQtCeilingToBudget();
    QImage image = reader.read();
    if (stoppable.stopped())
        return conversion::Error{kLoadStopped};
    if (image.isNull()) {
        const std::string said = messages.joined();
        return conversion::Error{said.empty() ? invalidText : invalidText + " (" + said + ")"};
    }
    if (const std::string reason = endsEarly(device, fileBytes, format); !reason.empty())
        return conversion::Error{invalidText + " (" + reason + ")"};
    return QtDecoded{std::move(image), messages.lines()};
}

conversion::Result<QImage> renderSvg(const QByteArray &bytes)
{
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return conversion::Error{"SVG drawing is not valid"};
    const QSize size = renderer.defaultSize();
    if (size.isEmpty())
        return QImage(); // the caller rejects pictures without pixels
    // A drawing may rightly be tiny and large at once, so only the memory budget holds.
    if (conversion::Status fits = checkFullDecode(size.width(), size.height(), 4, INT64_MAX); !fits)
        return fits.error();
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return pictureTooLarge(size.width(), size.height());
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace intake
