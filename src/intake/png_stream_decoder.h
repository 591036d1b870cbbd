// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

namespace intake {

class StreamingResampler;
struct ExifOrientation;

// Decodes a PNG with libpng a row at a time, reading the file as it goes, and hands
// the rows to a StreamingResampler: a picture of any size needs neither a buffer of
// its own size nor the whole file in memory. An interlaced file is gathered whole
// first, within the limits of decode_limits.h. Every kind of PNG comes out as 8-bit
// blue, green, red: palettes and grey expanded, 16-bit samples rounded, alpha dropped
// (a transparent pixel keeps its stored colour), no gamma applied.
//
// Errors, a file that ends early included, carry libpng's own text:
// "PNG image is not valid (<text>)". libpng's warnings (a damaged ancillary chunk,
// which it skips) are kept in warnings().
class PngStreamDecoder {
public:
    static constexpr int kBytesPerPixel = 3;

    // `device` (open, `fileBytes` long) must stay open while the decoder lives. A set
    // `stop` ends the decode within a row, with kLoadStopped.
    PngStreamDecoder(QIODevice &device, std::int64_t fileBytes, const std::atomic<bool> *stop = nullptr);
    ~PngStreamDecoder();
    PngStreamDecoder(const PngStreamDecoder &) = delete;
    PngStreamDecoder &operator=(const PngStreamDecoder &) = delete;

    // Reads the header chunks; width() and height() are known after it succeeds.
    [[nodiscard]] conversion::Status readHeader();
    int width() const;
    int height() const;
    // From an eXIf chunk before the pixel data; 1 when there is none or it is damaged
    // (an eXIf chunk after the pixel data comes too late for a decoder that streams).
    ExifOrientation exifOrientation() const;

    // Decodes the rows the resampler needs into it. Call once, after readHeader().
    [[nodiscard]] conversion::Status decodeInto(StreamingResampler &resampler);

    const std::vector<std::string> &warnings() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace intake
