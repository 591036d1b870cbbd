// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/palette.h"
#include "colour/pixel_view.h"
#include "conversion/pipeline.h"

#include <string>
#include <utility>
#include <vector>

namespace conversion::testing {

inline constexpr int kWhite = 1;

inline colour::Rgb paletteColourOfCode(int code)
{
    return colour::PanelPalette[code < 4 ? code : code - 1];
}

inline void setPixel(colour::Image &image, int x, int y, colour::Rgb rgb)
{
    std::uint8_t *pixel = image.row(y) + x * colour::Image::kBytesPerPixel;
    pixel[0] = rgb.blue;
    pixel[1] = rgb.green;
    pixel[2] = rgb.red;
    pixel[3] = 0xFF;
}

inline colour::Rgb pixelAt(const colour::Image &image, int x, int y)
{
    const std::uint8_t *pixel = image.row(y) + x * colour::Image::kBytesPerPixel;
    return {pixel[2], pixel[1], pixel[0]};
}

inline colour::Rgb pixelAt(const colour::PixelView &view, int x, int y)
{
    const std::uint8_t *pixel = view.row(y) + x * view.bytesPerPixel;
    return {pixel[2], pixel[1], pixel[0]};
}

// The colour as 0x00BBGGRR, comparable and printable in test messages.
inline std::uint32_t colourValue(colour::Rgb rgb)
{
    return rgb.red | rgb.green << 8 | std::uint32_t(rgb.blue) << 16;
}

// A canvas painted in palette colours, so the mapping is exact and no reduction is
// needed to know every pixel's code.
inline colour::Image paletteCanvas(int width, int height, int code = kWhite)
{
    colour::Image canvas(width, height);
    const colour::Rgb rgb = paletteColourOfCode(code);
    canvas.fill(rgb.red, rgb.green, rgb.blue);
    return canvas;
}

inline ConversionOptions noReductions(bool listing = false)
{
    ConversionOptions options;
    options.reductions = Reductions{false, false, false, false};
    options.listing = listing;
    return options;
}

// Records what the pipeline reports; asks to stop from the stopAtPoll-th poll on.
class RecordingObserver : public ConversionObserver {
public:
    explicit RecordingObserver(long stopAtPoll = -1) : m_stopAtPoll(stopAtPoll) {}

    void statusChanged(std::string_view text) override { statuses.emplace_back(text); }
    void progressChanged(int position, int maximum) override
    {
        progress.emplace_back(position, maximum);
    }
    bool stopRequested() override
    {
        ++polls;
        return m_stopAtPoll >= 0 && polls > m_stopAtPoll;
    }

    std::vector<std::string> statuses;
    std::vector<std::pair<int, int>> progress;
    long polls = 0;

private:
    long m_stopAtPoll;
};

} // namespace conversion::testing
