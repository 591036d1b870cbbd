// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/jpeg_stream_decoder.h"

#include "intake/streaming_resampler.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE
#include <string>
#include <vector>

#include <jpeglib.h>

namespace intake {

namespace {

// libjpeg reports errors through a callback that must not return; we jump back to
// the setjmp of the call in progress. Nothing between the setjmp and libjpeg owns a
// destructor, so the jump skips no clean-up.
struct ErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
};

[[noreturn]] void jumpToHandler(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

// Rows asked of libjpeg per call; its own buffers hold at most one band of 16 rows.
constexpr int kRowsPerRead = 16;

constexpr int kBytesPerPixel = JpegStreamDecoder::kBytesPerPixel;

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

} // namespace

struct JpegStreamDecoder::State {
    QByteArrayView bytes;
    jpeg_decompress_struct info{};
    ErrorManager error;
    bool created = false;

    conversion::Error failure() const
    {
        return conversion::Error{"JPEG error #" + std::to_string(error.base.msg_code)};
    }
};

JpegStreamDecoder::JpegStreamDecoder(QByteArrayView bytes) : m_state(std::make_unique<State>())
{
    m_state->bytes = bytes;
    m_state->info.err = jpeg_std_error(&m_state->error.base);
    m_state->error.base.error_exit = jumpToHandler;
    m_state->error.base.output_message = ignoreMessage;
}

JpegStreamDecoder::~JpegStreamDecoder()
{
    if (m_state->created)
        jpeg_destroy_decompress(&m_state->info);
}

conversion::Status JpegStreamDecoder::readHeader()
{
    State &s = *m_state;
    if (setjmp(s.error.jump))
        return s.failure();
    s.created = true;
    jpeg_create_decompress(&s.info);
    jpeg_mem_src(&s.info, reinterpret_cast<const unsigned char *>(s.bytes.data()),
                 static_cast<unsigned long>(s.bytes.size()));
    jpeg_read_header(&s.info, TRUE);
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

conversion::Status JpegStreamDecoder::decodeInto(StreamingResampler &resampler)
{
    State &s = *m_state;
    const bool cmyk = s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK;
    std::vector<std::uint8_t> converted(cmyk ? std::size_t(s.info.image_width) * kBytesPerPixel : 0);
    if (setjmp(s.error.jump))
        return s.failure();

    // libjpeg-turbo writes blue, green, red straight away.
    s.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&s.info);
    const int endRow = resampler.endNeededRow();
    if (endRow <= resampler.firstNeededRow())
        return conversion::success();

    // Cropping widens the range to whole blocks and reports where it starts.
    JDIMENSION firstColumn = JDIMENSION(resampler.firstNeededColumn());
    JDIMENSION columns = JDIMENSION(resampler.endNeededColumn()) - firstColumn;
    if (columns < s.info.output_width)
        jpeg_crop_scanline(&s.info, &firstColumn, &columns);
    if (resampler.firstNeededRow() > 0)
        jpeg_skip_scanlines(&s.info, JDIMENSION(resampler.firstNeededRow()));

    JSAMPARRAY band = (*s.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.info), JPOOL_IMAGE,
                                                  s.info.output_width * JDIMENSION(s.info.out_color_components),
                                                  kRowsPerRead);
    while (int(s.info.output_scanline) < endRow) {
        const int y = int(s.info.output_scanline);
        const JDIMENSION wanted = JDIMENSION(std::min(kRowsPerRead, endRow - y));
        const int got = int(jpeg_read_scanlines(&s.info, band, wanted));
        for (int i = 0; i < got; ++i) {
            const std::uint8_t *row = band[i];
            if (cmyk) {
                cmykRowToBgr(band[i], int(s.info.output_width), converted.data());
                row = converted.data();
            }
            resampler.addRow(y + i, row, int(firstColumn));
        }
    }
    return conversion::success();
}

} // namespace intake
