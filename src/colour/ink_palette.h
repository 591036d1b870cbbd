// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour_space.h"
#include "palette.h"

#include <array>
#include <string>
#include <string_view>

namespace colour {

// The panel's six inks, in the order of PanelPalette; ink i is sent as paletteCode(i).
inline constexpr std::array<std::string_view, 6> kInkNames{"black", "white", "yellow",
                                                           "red",   "blue",  "green"};
inline constexpr int kInkCount = 6;
inline constexpr int kBlackInk = 0;
inline constexpr int kWhiteInk = 1;

// The colour each ink really shows on a panel, as linear-light sRGB (it may lie a
// little outside 0..1 where a measured ink is outside sRGB).
struct InkPalette {
    std::string name;
    std::array<LinearRgb, kInkCount> inks;

    // The ink's colour for a screen, as 8-bit sRGB.
    [[nodiscard]] Rgb shown(int ink) const;
    // What each colour code 0..6 looks like on this panel (code 4, never sent, as grey).
    [[nodiscard]] std::array<Rgb, 7> codeColours() const;
};

// Whether two sets of inks show exactly the same colours.
[[nodiscard]] bool sameInks(const std::array<LinearRgb, kInkCount> &p, const std::array<LinearRgb, kInkCount> &q);

[[nodiscard]] InkPalette inkPaletteFromSrgb(std::string name, const std::array<Rgb, kInkCount> &colours);

// The nominal colours (PanelPalette) taken as sRGB: what the exact mode aims at.
[[nodiscard]] const InkPalette &nominalInks();
// Colorimeter readings of a real 13.3" 1600 x 1200 six-colour panel.
[[nodiscard]] const InkPalette &measuredInks();

} // namespace colour
