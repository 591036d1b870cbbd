// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour_space.h"
#include "ink_palette.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace colour {

// How "nearest" is judged when a colour is matched to an ink.
enum class InkDistance {
    Oklab,     // Euclidean in OKLab
    Cielab,    // CIE76: Euclidean in CIELAB
    Ciede2000, // CIEDE2000 on CIELAB
};

// Which inks a match may choose: all six, or black and white only.
enum class InkSet { All, BlackAndWhite };

// The nearest ink by a perceptual distance, searched over every ink allowed; on a tie
// the lower ink wins. The slow reference the lookup table is built from.
[[nodiscard]] int nearestInk(const InkPalette &palette, const LinearRgb &colour, InkSet set,
                             InkDistance distance);

// Nearest-ink lookup for the diffusion's inner loop: a table over the box that holds
// every ink (a little widened), its cells spaced evenly in the square root of each
// channel so that dark colours, where the eye tells more apart, get finer cells.
// Colours outside the box are clamped onto it first. Immutable once built.
class InkMatcher {
public:
    static constexpr int kCells = 64; // per channel

    InkMatcher(const InkPalette &palette, InkSet set, InkDistance distance);

    // A matcher shared by every conversion that asks for the same inks: the table
    // takes a few milliseconds to build. Thread-safe.
    [[nodiscard]] static std::shared_ptr<const InkMatcher> shared(const InkPalette &palette, InkSet set,
                                                                  InkDistance distance);

    const LinearRgb &lowest() const { return m_lowest; }
    const LinearRgb &highest() const { return m_highest; }

    // `colour` must lie inside lowest()..highest().
    [[nodiscard]] int nearestInBox(const LinearRgb &colour) const
    {
        return m_table[std::size_t((cell(colour.red, 0) * kCells + cell(colour.green, 1)) * kCells
                                   + cell(colour.blue, 2))];
    }
    [[nodiscard]] LinearRgb clampToBox(const LinearRgb &colour) const;

private:
    int cell(float value, int channel) const
    {
        return int(std::sqrt((value - m_low[channel]) * m_scale[channel]) * (kCells - 1) + 0.5f);
    }

    LinearRgb m_lowest;
    LinearRgb m_highest;
    float m_low[3];
    float m_scale[3]; // 1 / (highest - lowest)
    std::vector<std::uint8_t> m_table;
};

} // namespace colour
