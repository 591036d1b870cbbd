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

// Decodes the primary picture of a HEIF file (HEIC from phones, AVIF) with libheif.
// The file's own turns and mirrors (its irot and imir boxes, which is where HEIF keeps
// a phone's orientation) are applied, as every viewer does; alpha is dropped.
//
// libheif wants the whole file in memory and decodes the whole picture at once, so the
// picture must fit the memory budget of decode_limits.h before it is decoded. A file
// cut short or damaged fails with "HEIF image is not valid (<libheif's text>)".
class HeifDecoder {
public:
    // Rows come as blue, green, red.
    static constexpr int kBytesPerPixel = 3;

    // `device` (open, `fileBytes` long) must stay open while the decoder lives. A set
    // `stop` is seen once the file is read and once the picture is decoded: libheif
    // cannot be interrupted in between.
    HeifDecoder(QIODevice &device, std::int64_t fileBytes, const std::atomic<bool> *stop = nullptr);
    ~HeifDecoder();
    HeifDecoder(const HeifDecoder &) = delete;
    HeifDecoder &operator=(const HeifDecoder &) = delete;

    // Reads the file and its headers; width() and height() (as shown, turns applied)
    // are known after it succeeds.
    [[nodiscard]] conversion::Status readHeader();
    int width() const;
    int height() const;

    // Decodes the picture and hands the rows the resampler needs to it.
    [[nodiscard]] conversion::Status decodeInto(StreamingResampler &resampler);

    const std::vector<std::string> &warnings() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace intake
