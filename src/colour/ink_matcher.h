// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour_space.h"
#include "ink_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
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
// A cell holds the ink nearest to its centre.
// Colours outside the box are clamped onto it first. Immutable once built.
class InkMatcher {
    // Steps of the table that turns a channel's place in the box into its cell: finer
    // than the cells nearest the box's low end, so every cell is reached.
    static constexpr int kSteps = 4096;

public:
    static constexpr int kCells = 64; // per channel

    // Works the table out: some 30 ms for six inks.
    InkMatcher(const InkPalette &palette, InkSet set, InkDistance distance);
    // Takes a table worked out before, run-length coded as runs() gives it.
    InkMatcher(const InkPalette &palette, InkSet set, std::span<const std::uint32_t> runs);

    // A matcher shared by every conversion that asks for the same inks: taken from the
    // tables worked out at build time (precomputedInkMatchers) where one matches, else
    // built. Thread-safe.
    [[nodiscard]] static std::shared_ptr<const InkMatcher> shared(const InkPalette &palette, InkSet set,
                                                                  InkDistance distance);

    const LinearRgb &lowest() const { return m_lowest; }
    const LinearRgb &highest() const { return m_highest; }

    // `colour` must lie inside lowest()..highest().
    [[nodiscard]] int nearestInBox(const LinearRgb &colour) const
    {
        return inkOfCells(cell(colour.red, 0), cell(colour.green, 1), cell(colour.blue, 2));
    }

    // The lookup in fixed point, for the diffusion's inner loop, where whole numbers
    // add up in a cycle where floats take four: a channel's place in the box, in steps
    // of the table, times kFixedOne, counted from kReach box widths below the box, so that
    // every place the lookup may be asked about is positive and its step a plain shift.
    // The box runs from kFixedLow to kFixedHigh in each.
    static constexpr int kFixedBits = 8;
    static constexpr int kFixedOne = 1 << kFixedBits;
    // How far outside the box nearestAtFixed() may be asked, in box widths either way.
    static constexpr int kReach = 2;
    static constexpr int kFixedLow = kReach * kSteps * kFixedOne;
    static constexpr int kFixedHigh = kFixedLow + (kSteps - 1) * kFixedOne;
    [[nodiscard]] std::array<int, 3> fixedOf(const LinearRgb &colour) const
    {
        const std::array<float, 3> place = placeOf(colour);
        return {int(std::lround(place[0])) + kFixedLow, int(std::lround(place[1])) + kFixedLow,
                int(std::lround(place[2])) + kFixedLow};
    }
    // The place from the box's low end, before rounding.
    [[nodiscard]] std::array<float, 3> placeOf(const LinearRgb &colour) const
    {
        return {(colour.red - m_low[0]) * m_fixedScale[0], (colour.green - m_low[1]) * m_fixedScale[1],
                (colour.blue - m_low[2]) * m_fixedScale[2]};
    }

    // nearestAtFixed() as a value that a loop keeps in registers: read through the
    // matcher, the table's address would be loaded again after every byte the loop
    // stores, as such a store might change it.
    class FixedLookup {
    public:
        // The ink nearest to the colour clamped onto the box, each of the three within
        // kReach box widths of it: the clamp is folded into the step table, so the lookup
        // need not wait for it (the diffusion's critical path).
        [[nodiscard]] std::uint8_t operator()(int red, int green, int blue) const
        {
            return m_table[mortonIndex(cell(red), cell(green), cell(blue))];
        }

    private:
        friend class InkMatcher;
        FixedLookup(const std::uint16_t *cellOfStep, const std::uint8_t *table)
            : m_cellOfStep(cellOfStep), m_table(table)
        {
        }
        unsigned cell(int place) const { return m_cellOfStep[unsigned(place) >> kFixedBits]; }

        const std::uint16_t *m_cellOfStep;
        const std::uint8_t *m_table;
    };
    [[nodiscard]] FixedLookup fixedLookup() const { return {m_cellOfStep.data(), m_table.data()}; }
    [[nodiscard]] int nearestAtFixed(int red, int green, int blue) const
    {
        return fixedLookup()(red, green, blue);
    }

    // The table, in the order cellIndex() gives.
    [[nodiscard]] const std::vector<std::uint8_t> &cells() const { return m_table; }
    // Where a cell lies in the table: in Morton order, the bits of the three cell
    // numbers interleaved (blue lowest), so that cells near one another in colour lie
    // near one another in memory (4 x 4 x 4 of them a cache line), and the colours a
    // diffusion wanders among near one colour share a few lines.
    [[nodiscard]] static int cellIndex(int red, int green, int blue)
    {
        return int(mortonIndex(unsigned(spreadBits(red)), unsigned(spreadBits(green)), unsigned(spreadBits(blue))));
    }
    // The table run-length coded: each entry a run of equal cells, as length * 8 + ink.
    [[nodiscard]] std::vector<std::uint32_t> runs() const;

    [[nodiscard]] LinearRgb clampToBox(const LinearRgb &colour) const
    {
        return {std::min(std::max(colour.red, m_lowest.red), m_highest.red),
                std::min(std::max(colour.green, m_lowest.green), m_highest.green),
                std::min(std::max(colour.blue, m_lowest.blue), m_highest.blue)};
    }

private:
    // Places the box around the inks of `set` and fills the step table.
    InkMatcher(const InkPalette &palette, InkSet set);

    static constexpr int kReachSteps = kReach * kSteps; // steps of the table below the box

    // A cell number's bits, spaced three apart.
    static constexpr int spreadBits(int cell)
    {
        int spread = 0;
        for (int bit = 0; (1 << bit) < kCells; ++bit)
            spread |= ((cell >> bit) & 1) << (3 * bit);
        return spread;
    }
    // The spread bits never overlap, so they are added, not or-ed: the compiler may then
    // fold the sum into address arithmetic.
    static constexpr unsigned mortonIndex(unsigned redSpread, unsigned greenSpread, unsigned blueSpread)
    {
        return 4 * redSpread + 2 * greenSpread + blueSpread;
    }

    // Takes each channel's cell with its bits spread (spreadBits).
    int inkOfCells(int red, int green, int blue) const
    {
        return m_table[mortonIndex(unsigned(red), unsigned(green), unsigned(blue))];
    }

    int cell(float value, int channel) const
    {
        const int step = int((value - m_low[channel]) * m_stepScale[channel]) + kReachSteps;
        return m_cellOfStep[std::size_t(step)];
    }

    LinearRgb m_lowest;
    LinearRgb m_highest;
    float m_low[3];
    float m_stepScale[3]; // (kSteps - 1) / (highest - lowest)
    float m_fixedScale[3]; // m_stepScale * kFixedOne
    std::array<std::uint16_t, std::size_t(2 * kReachSteps + kSteps)> m_cellOfStep; // with spreadBits
    std::vector<std::uint8_t> m_table;
};

// A nearest-ink table worked out at build time, for the inks, set and distance given.
struct PrecomputedInkMatcher {
    std::array<LinearRgb, kInkCount> inks;
    InkSet set;
    InkDistance distance;
    std::span<const std::uint32_t> runs; // as InkMatcher::runs() gives them
};

// The built-in palettes' tables for the default distance, made by make_ink_matchers.
[[nodiscard]] std::span<const PrecomputedInkMatcher> precomputedInkMatchers();

} // namespace colour
