// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/jpeg_stream_decoder.h"

#include "intake/decode_limits.h"
#include "intake/exif_orientation.h"
#include "intake/panel_picture.h"
#include "intake/row_bands.h"
#include "intake/streaming_resampler.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE
#include <thread>

#include <jpeglib.h>
#include <jerror.h>

namespace intake {

namespace {

// Rows asked of libjpeg per call; its own buffers hold at most one band of 16 rows.
constexpr int kRowsPerRead = 16;
// Bands in flight between the decoding and the resampling thread: enough to ride out
// the uneven pace of either, few enough to stay small (6000-pixel rows: 1.2 MB).
constexpr int kBandsInFlight = 16;
// Rows skipped per call to libjpeg, so that a stop request is seen between calls.
constexpr int kRowsPerSkip = 256;
// Distinct warnings kept of one file.
constexpr std::size_t kMostWarnings = 8;
// Bytes read from the file at a time.
constexpr std::size_t kReadChunk = 64 * 1024;

constexpr int kBytesPerPixel = JpegStreamDecoder::kBytesPerPixel;
// Camera data, the orientation among it, comes in an APP1 segment, which is at most
// 64 KiB long.
constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr unsigned kLongestMarker = 0xFFFF;

// Warnings that mean the picture's data is missing or damaged: libjpeg fills the gap
// with grey and goes on, but a frame made from it would show the damage.
bool meansDamage(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

// Adobe writes CMYK inverted: 255 means no ink.
void cmykRowToBgr(const JSAMPLE *cmyk, int width, std::uint8_t *bgr)
{
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += kBytesPerPixel) {
        const unsigned k = cmyk[3];
        bgr[0] = std::uint8_t((cmyk[2] * k + 127) / 255);
        bgr[1] = std::uint8_t((cmyk[1] * k + 127) / 255);
        bgr[2] = std::uint8_t((cmyk[0] * k + 127) / 255);
    }
}

// Where decoded bands go: straight into the resampler, or across to the thread that
// runs it.
class BandSink {
public:
    virtual ~BandSink() = default;
    virtual RowBand *emptyBand() = 0;
    virtual void filled(RowBand *band) = 0;
};

void resampleBand(StreamingResampler &resampler, const RowBand &band)
{
    for (int i = 0; i < band.rowCount; ++i)
        resampler.addRow(band.firstRow + i, band.row(i), band.firstColumn);
}

class DirectSink : public BandSink {
public:
    explicit DirectSink(StreamingResampler &resampler) : m_resampler(resampler) {}
    RowBand *emptyBand() override { return &m_band; }
    void filled(RowBand *band) override { resampleBand(m_resampler, *band); }

private:
    StreamingResampler &m_resampler;
    RowBand m_band;
};

class QueueSink : public BandSink {
public:
    explicit QueueSink(RowBandQueue &queue) : m_queue(queue) {}
    RowBand *emptyBand() override { return m_queue.takeEmpty(); }
    void filled(RowBand *band) override { m_queue.handOver(band); }

private:
    RowBandQueue &m_queue;
};

} // namespace

// libjpeg reports errors through a callback that must not return; we jump back to the
// setjmp of the call in progress. Nothing between a setjmp and libjpeg owns a live
// object with a destructor, so the jump skips no clean-up.
struct JpegStreamDecoder::State {
    struct ErrorManager {
        jpeg_error_mgr base{};
        State *state = nullptr;
    };
    struct Source {
        jpeg_source_mgr base{};
        State *state = nullptr;
    };
    struct Progress {
        jpeg_progress_mgr base{};
        State *state = nullptr;
    };

    QIODevice &device;
    std::int64_t fileBytes = 0;
    const std::atomic<bool> *stop = nullptr;
    jpeg_decompress_struct info{};
    ErrorManager error;
    Source source;
    Progress progress;
    std::jmp_buf jump{};
    bool created = false;
    bool anyBytesRead = false;
    std::string failureText; // set when the failure is ours rather than libjpeg's
    std::vector<std::string> warnings;
    std::array<JOCTET, kReadChunk> buffer{};

    State(QIODevice &file, std::int64_t size, const std::atomic<bool> *stopRequest)
        : device(file), fileBytes(size), stop(stopRequest)
    {
        info.err = jpeg_std_error(&error.base);
        error.state = this;
        error.base.error_exit = [](j_common_ptr common) { of(common).fail(); };
        error.base.emit_message = [](j_common_ptr common, int level) { of(common).message(level); };
        source.state = this;
        source.base.init_source = [](j_decompress_ptr) {};
        source.base.fill_input_buffer = [](j_decompress_ptr d) { return of(d).fill(); };
        source.base.skip_input_data = [](j_decompress_ptr d, long count) { of(d).skip(count); };
        source.base.resync_to_restart = jpeg_resync_to_restart;
        source.base.term_source = [](j_decompress_ptr) {};
        progress.state = this;
        progress.base.progress_monitor = [](j_common_ptr common) { of(common).watch(); };
    }

    static State &of(j_common_ptr common) { return *reinterpret_cast<ErrorManager *>(common->err)->state; }
    static State &of(j_decompress_ptr info) { return of(reinterpret_cast<j_common_ptr>(info)); }

    [[noreturn]] void fail() { std::longjmp(jump, 1); }

    [[noreturn]] void failWith(std::string text)
    {
        failureText = std::move(text);
        fail();
    }

    bool stopRequested() const { return stop && stop->load(std::memory_order_relaxed); }

    std::string libjpegText() const
    {
        char text[JMSG_LENGTH_MAX] = {};
        (*error.base.format_message)(reinterpret_cast<j_common_ptr>(const_cast<jpeg_decompress_struct *>(&info)),
                                     text);
        return text;
    }

    conversion::Error failure() const
    {
        if (!failureText.empty())
            return conversion::Error{failureText};
        return conversion::Error{"JPEG error #" + std::to_string(error.base.msg_code) + " (" + libjpegText() + ")"};
    }

    // level -1 is a warning; higher levels are trace output, which nobody asked for.
    void message(int level)
    {
        if (level != -1)
            return;
        if (meansDamage(error.base.msg_code))
            fail();
        // A damaged progression repeats its warning for every coefficient.
        std::string text = libjpegText();
        if (warnings.size() < kMostWarnings && std::find(warnings.begin(), warnings.end(), text) == warnings.end())
            warnings.push_back(std::move(text));
    }

    boolean fill()
    {
        const qint64 got = device.read(reinterpret_cast<char *>(buffer.data()), qint64(buffer.size()));
        if (got <= 0) {
            if (!anyBytesRead)
                ERREXIT(&info, JERR_INPUT_EMPTY);
            WARNMS(&info, JWRN_JPEG_EOF);
            // Not reached: the warning above ends the decode.
            buffer[0] = 0xFF;
            buffer[1] = JPEG_EOI;
            source.base.next_input_byte = buffer.data();
            source.base.bytes_in_buffer = 2;
            return TRUE;
        }
        anyBytesRead = true;
        source.base.next_input_byte = buffer.data();
        source.base.bytes_in_buffer = std::size_t(got);
        return TRUE;
    }

    void skip(long count)
    {
        while (count > long(source.base.bytes_in_buffer)) {
            count -= long(source.base.bytes_in_buffer);
            fill();
        }
        if (count > 0) {
            source.base.next_input_byte += count;
            source.base.bytes_in_buffer -= std::size_t(count);
        }
    }

    // libjpeg calls this every few rows, and while it gathers a progressive file's scans.
    void watch()
    {
        if (stopRequested())
            failWith(kLoadStopped);
        if (info.input_scan_number > JpegStreamDecoder::kMostScans)
            failWith("JPEG file has more than " + std::to_string(JpegStreamDecoder::kMostScans) + " scans");
    }

    bool cmyk() const { return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK; }

    // The rows and columns the resampler needs, copied, so that a decoding thread never
    // reads the resampler that the other thread is filling.
    struct Needs {
        StreamingResampler::Range rows;
        StreamingResampler::Range columns;
    };
    conversion::Status decodeBands(BandSink &sink, Needs needs);
};

namespace {

// Fills `band` with up to kRowsPerRead rows; CMYK rows pass through `scratch`.
int readBand(jpeg_decompress_struct &info, RowBand &band, int endRow, bool cmyk, JSAMPARRAY scratch)
{
    const int wanted = std::min(kRowsPerRead, endRow - int(info.output_scanline));
    band.shape(wanted, std::size_t(info.output_width) * kBytesPerPixel);
    band.firstRow = int(info.output_scanline);
    if (!cmyk) {
        band.rowCount = int(jpeg_read_scanlines(&info, band.rows.data(), JDIMENSION(wanted)));
        return band.rowCount;
    }
    band.rowCount = int(jpeg_read_scanlines(&info, scratch, JDIMENSION(wanted)));
    for (int i = 0; i < band.rowCount; ++i)
        cmykRowToBgr(scratch[i], int(info.output_width), band.rows[std::size_t(i)]);
    return band.rowCount;
}

} // namespace

conversion::Status JpegStreamDecoder::State::decodeBands(BandSink &sink, Needs needs)
{
    const int firstRow = needs.rows.first;
    const int endRow = needs.rows.end;
    if (setjmp(jump))
        return failure();

    // libjpeg-turbo writes blue, green, red straight away.
    info.out_color_space = cmyk() ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    if (endRow <= firstRow)
        return conversion::success();

    // Cropping widens the range to whole blocks and reports where it starts.
    JDIMENSION firstColumn = JDIMENSION(needs.columns.first);
    JDIMENSION columns = JDIMENSION(needs.columns.end) - firstColumn;
    if (columns < info.output_width)
        jpeg_crop_scanline(&info, &firstColumn, &columns);
    while (int(info.output_scanline) < firstRow) {
        watch();
        jpeg_skip_scanlines(&info, JDIMENSION(std::min(kRowsPerSkip, firstRow - int(info.output_scanline))));
    }

    JSAMPARRAY scratch = nullptr;
    if (cmyk())
        scratch = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                            info.output_width * 4, kRowsPerRead);
    while (int(info.output_scanline) < endRow) {
        watch();
        RowBand *band = sink.emptyBand();
        band->firstColumn = int(firstColumn);
        readBand(info, *band, endRow, cmyk(), scratch);
        sink.filled(band);
    }
    return conversion::success();
}

JpegStreamDecoder::JpegStreamDecoder(QIODevice &device, std::int64_t fileBytes, const std::atomic<bool> *stop)
    : m_state(std::make_unique<State>(device, fileBytes, stop))
{
}

JpegStreamDecoder::~JpegStreamDecoder()
{
    if (m_state->created)
        jpeg_destroy_decompress(&m_state->info);
}

conversion::Status JpegStreamDecoder::readHeader()
{
    State &s = *m_state;
    if (setjmp(s.jump))
        return s.failure();
    s.created = true;
    jpeg_create_decompress(&s.info);
    s.info.src = &s.source.base;
    s.info.progress = &s.progress.base;
    s.info.mem->max_memory_to_use = long(std::min<std::int64_t>(fullDecodeBudget(), LONG_MAX));
    jpeg_save_markers(&s.info, kExifMarker, kLongestMarker);
    jpeg_read_header(&s.info, TRUE);
    // A file of several scans is gathered whole before its first row comes out: two
    // bytes a coefficient, one coefficient a pixel of each colour component at most.
    if (jpeg_has_multiple_scans(&s.info)) {
        conversion::Status fits = checkFullDecode(width(), height(), 2 * s.info.num_components, s.fileBytes);
        if (!fits)
            return fits;
    }
    return conversion::success();
}

int JpegStreamDecoder::width() const
{
    return int(m_state->info.image_width);
}

int JpegStreamDecoder::height() const
{
    return int(m_state->info.image_height);
}

ExifOrientation JpegStreamDecoder::exifOrientation() const
{
    for (jpeg_saved_marker_ptr marker = m_state->info.marker_list; marker; marker = marker->next) {
        const QByteArrayView body(marker->data, qsizetype(marker->data_length));
        if (marker->marker == kExifMarker && body.startsWith("Exif"))
            return readExifOrientation(body);
    }
    return {};
}

const std::vector<std::string> &JpegStreamDecoder::warnings() const
{
    return m_state->warnings;
}

conversion::Status JpegStreamDecoder::decodeInto(StreamingResampler &resampler, bool overlap)
{
    const State::Needs needs{{resampler.firstNeededRow(), resampler.endNeededRow()},
                             {resampler.firstNeededColumn(), resampler.endNeededColumn()}};
    if (!overlap) {
        DirectSink sink(resampler);
        return m_state->decodeBands(sink, needs);
    }
    RowBandQueue queue(kBandsInFlight);
    QueueSink sink(queue);
    conversion::Status status = conversion::success();
    std::thread decoding([&] {
        status = m_state->decodeBands(sink, needs);
        queue.close();
    });
    while (RowBand *band = queue.takeFilled()) {
        resampleBand(resampler, *band);
        queue.giveBack(band);
    }
    decoding.join();
    return status;
}

} // namespace intake
