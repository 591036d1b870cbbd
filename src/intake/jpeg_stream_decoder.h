// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QByteArrayView>

#include <memory>

namespace intake {

class StreamingResampler;

// Decodes a JPEG at full size with libjpeg, a few rows at a time, and hands the rows to
// a StreamingResampler, so that a large photo never needs a buffer of its own size.
// Rows and columns the resampler does not need are skipped where libjpeg allows it.
// Greyscale, YCbCr, RGB and CMYK/YCCK files are read; CMYK is taken as Adobe writes it
// (inverted). Orientation tags are not applied. libjpeg's warnings (a file cut short,
// stray bytes) are ignored, as most viewers do; its errors end the decode with
// "JPEG error #<libjpeg message code>".
class JpegStreamDecoder {
public:
    // Rows come as blue, green, red; without a filler byte the resampler sums a
    // quarter less.
    static constexpr int kBytesPerPixel = 3;

    // `bytes` must stay valid while the decoder lives.
    explicit JpegStreamDecoder(QByteArrayView bytes);
    ~JpegStreamDecoder();
    JpegStreamDecoder(const JpegStreamDecoder &) = delete;
    JpegStreamDecoder &operator=(const JpegStreamDecoder &) = delete;

    // Reads the headers; width() and height() are known after it succeeds.
    [[nodiscard]] conversion::Status readHeader();
    int width() const;
    int height() const;

    // Decodes the rows the resampler needs into it. Call once, after readHeader().
    [[nodiscard]] conversion::Status decodeInto(StreamingResampler &resampler);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace intake
