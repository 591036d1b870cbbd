// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/png_stream_decoder.h"

#include "intake/decode_limits.h"
#include "intake/exif_orientation.h"
#include "intake/panel_picture.h"
#include "intake/streaming_resampler.h"

#include <QIODevice>

#include <algorithm>

#include <png.h>

namespace intake {

namespace {

// Prefix of every failure except a stop; failure() adds libpng's own text in parentheses.
constexpr const char *kInvalid = "PNG image is not valid";
// Distinct warnings kept of one file.
constexpr std::size_t kMostWarnings = 8;

} // namespace

// libpng reports errors through a callback that must not return; it jumps back to
// the setjmp of the call in progress. Nothing between a setjmp and libpng owns a live
// object with a destructor.
struct PngStreamDecoder::State {
    // Borrowed, not owned: read() pulls from it whenever libpng asks for bytes.
    QIODevice &device;
    // Used only by the memory budget check that an interlaced file needs.
    std::int64_t fileBytes = 0;
    // Null means the decode cannot be stopped.
    const std::atomic<bool> *stop = nullptr;
    // png and info are both null until readHeader creates them; the destructor frees whichever
    // exists.
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Stored before each long jump, since the setjmp return path builds the error from it.
    std::string failureText;
    std::vector<std::string> warnings;
    // Sized by decodeInto: rowBytes, or rowBytes × height when interlaced.
    std::vector<std::uint8_t> pixels; // one row, or the whole picture when interlaced
    // Set by setTransforms from png_set_interlace_handling: 1 for a plain file, more for an
    // interlaced one.
    int passes = 1;

    State(QIODevice &file, std::int64_t size, const std::atomic<bool> *stopRequest)
        : device(file), fileBytes(size), stop(stopRequest)
    {
    }

    // Recovers the State registered as libpng's error pointer in readHeader; only meaningful
    // inside callbacks of that struct.
    static State &of(png_structp png) { return *static_cast<State *>(png_get_error_ptr(png)); }

    // png_longjmp unwinds to the latest setjmp in readHeader or decodeInto, so the text must be
    // stored first.
    [[noreturn]] void failWith(std::string text)
    {
        failureText = std::move(text);
        png_longjmp(png, 1);
    }

    conversion::Error failure() const
    {
        // A stop keeps kLoadStopped unchanged so callers can compare it; any other text is
        // wrapped, e.g. "PNG image is not valid (file ends early)".
        if (failureText == kLoadStopped)
            return conversion::Error{failureText};
        return conversion::Error{std::string(kInvalid) + " (" + failureText + ")"};
    }

    void warn(const char *text)
    {
        std::string line = std::string("libpng warning: ") + text;
        // At most eight distinct lines, in order of first sighting; a repeat or a ninth distinct
        // warning is dropped.
        if (warnings.size() < kMostWarnings && std::find(warnings.begin(), warnings.end(), line) == warnings.end())
            warnings.push_back(std::move(line));
    }

    void read(png_bytep data, std::size_t length)
    {
        // Loops because a read may return fewer bytes than asked; zero or a negative result
        // becomes a libpng error, so libpng never receives a short buffer.
        while (length > 0) {
            const qint64 got = device.read(reinterpret_cast<char *>(data), qint64(length));
            if (got <= 0)
                failWith("file ends early");
            data += got;
            length -= std::size_t(got);
        }
    }

    void watch()
    {
        // A relaxed load is enough: the flag only asks for a stop and carries no other data.
        if (stop && stop->load(std::memory_order_relaxed))
            failWith(kLoadStopped);
    }

    // Every kind of PNG as 8-bit blue, green, red.
    void setTransforms()
    {
        const int colourType = png_get_color_type(png, info);
        // 16-bit samples are scaled to 8 bits, which keeps the output at one byte a channel.
        if (png_get_bit_depth(png, info) == 16)
            png_set_scale_16(png);
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        // Grey is widened to 8 bits, then copied into three channels, so every colour type reaches
        // the same layout.
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        // The stored colour of each pixel stays; only the alpha byte goes.
        if (colourType & PNG_COLOR_MASK_ALPHA)
            png_set_strip_alpha(png);
        png_set_bgr(png);
        // Must precede png_read_update_info, and that call must follow every transform so
        // png_get_rowbytes reports the transformed width.
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
    }
};

PngStreamDecoder::PngStreamDecoder(QIODevice &device, std::int64_t fileBytes, const std::atomic<bool> *stop)
    : m_state(std::make_unique<State>(device, fileBytes, stop))
{
}

PngStreamDecoder::~PngStreamDecoder()
{
    // info is passed only when it exists; png stays null if readHeader never ran or its allocation
    // failed.
    if (m_state->png)
        png_destroy_read_struct(&m_state->png, m_state->info ? &m_state->info : nullptr, nullptr);
}

conversion::Status PngStreamDecoder::readHeader()
{
    State &s = *m_state;
    // The error callback never returns to libpng: it jumps back through failWith.
    s.png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, &s, [](png_structp png, png_const_charp text) { State::of(png).failWith(text); },
        [](png_structp png, png_const_charp text) { State::of(png).warn(text); });
    if (!s.png)
        return conversion::Error{"Out of memory for the PNG decoder"};
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return conversion::Error{"Out of memory for the PNG decoder"};
    // Nonzero return means a callback jumped back; every libpng call below in this function is
    // covered by this point.
    if (setjmp(png_jmpbuf(s.png)))
        return s.failure();
    png_set_read_fn(s.png, &s, [](png_structp png, png_bytep data, std::size_t length) {
        static_cast<State *>(png_get_io_ptr(png))->read(data, length);
    });
    // Reads the chunks before the pixel data, so an eXIf chunk there is known afterwards.
    png_read_info(s.png, s.info);
    s.setTransforms();
    return conversion::success();
}

int PngStreamDecoder::width() const
{
    return int(png_get_image_width(m_state->png, m_state->info));
}

int PngStreamDecoder::height() const
{
    return int(png_get_image_height(m_state->png, m_state->info));
}

ExifOrientation PngStreamDecoder::exifOrientation() const
{
#ifdef PNG_eXIf_SUPPORTED
    png_uint_32 length = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(m_state->png, m_state->info, &length, &exif) != 0 && exif)
        return readTiffExifOrientation(QByteArrayView(exif, qsizetype(length)));
#endif
    return {};
}

const std::vector<std::string> &PngStreamDecoder::warnings() const
{
    return m_state->warnings;
}

conversion::Status PngStreamDecoder::decodeInto(StreamingResampler &resampler)
{
    State &s = *m_state;
    // Width after the transforms, e.g. 1000 pixels give 3 × 1000 = 3000 bytes.
    const std::size_t rowBytes = png_get_rowbytes(s.png, s.info);
    // Rows from endNeededRow on are never read, so the file is read no further than the resampler
    // needs.
    const int endRow = resampler.endNeededRow();
    // The whole interlaced picture is held at once, so the budget is checked before the allocation
    // below.
    if (s.passes > 1) {
        // Interlaced rows are complete only after the last pass.
        if (conversion::Status fits = checkFullDecode(width(), height(), kBytesPerPixel, s.fileBytes); !fits)
            return fits;
        s.pixels.resize(rowBytes * std::size_t(height()));
    } else {
        s.pixels.resize(rowBytes);
    }
    // A fresh jump point: readHeader's frame has returned, and a jump into it would be invalid.
    if (setjmp(png_jmpbuf(s.png)))
        return s.failure();
    if (s.passes == 1) {
        // Starts at row 0 because libpng delivers rows only in file order; each row read is passed
        // to addRow.
        for (int y = 0; y < endRow; ++y) {
            // Checked once a row, so a set stop takes effect before the next row is read.
            s.watch();
            png_read_row(s.png, s.pixels.data(), nullptr);
            resampler.addRow(y, s.pixels.data());
        }
        return conversion::success();
    }
    // Each pass adds its share of pixels to every row in the same buffer; no row is complete
    // before the last pass.
    for (int pass = 0; pass < s.passes; ++pass) {
        for (int y = 0; y < height(); ++y) {
            s.watch();
            png_read_row(s.png, s.pixels.data() + rowBytes * std::size_t(y), nullptr);
        }
    }
    // Only the needed span is handed on, from firstNeededRow up to endRow.
    for (int y = resampler.firstNeededRow(); y < endRow; ++y)
        resampler.addRow(y, s.pixels.data() + rowBytes * std::size_t(y));
    return conversion::success();
}

} // namespace intake
