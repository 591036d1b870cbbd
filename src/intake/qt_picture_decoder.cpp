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

} // namespace

conversion::Result<QtDecoded> decodeWithQt(QIODevice &device, qint64 fileBytes, const char *format,
                                           const std::string &invalidText, const std::atomic<bool> *stop)
{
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
