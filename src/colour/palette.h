// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace colour {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The six inks of the panel. The colour code of entry i is i for entries 0..3 and
// i + 1 for entries 4 and 5: the panel's firmware never uses code 4.
inline constexpr std::array<Rgb, 6> PanelPalette{{
    {0, 0, 0},       // 0 black
    {255, 255, 255}, // 1 white
    {255, 243, 56},  // 2 yellow
    {191, 0, 0},     // 3 red
    {100, 64, 255},  // 5 blue
    {67, 138, 28},   // 6 green
}};

// On-screen colour of each colour code 0..6; code 4 is a grey no pixel receives.
inline constexpr std::array<Rgb, 7> PanelDisplayColours{{
    {0, 0, 0},
    {255, 255, 255},
    {255, 243, 56},
    {191, 0, 0},
    {120, 120, 120},
    {100, 64, 255},
    {67, 138, 28},
}};

inline constexpr int paletteCode(int entry) { return entry < 4 ? entry : entry + 1; }

// Colour code (0, 1, 2, 3, 5 or 6) of the palette entry nearest to (red, green, blue)
// by plain squared RGB distance; on a tie the lower entry wins.
[[nodiscard]] int NearestPanelColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// NearestPanelColour for `count` pixels stored blue, green, red (+ one more byte when
// bytesPerPixel is 4), one code a byte into `codes`. Same results, much faster.
void mapPixelsToCodes(const std::uint8_t *pixels, int count, int bytesPerPixel,
                      std::uint8_t *codes);

} // namespace colour
