// SPDX-License-Identifier: GPL-3.0-or-later
#include "ink_matcher.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <mutex>

namespace colour {

namespace {

// Room around the inks so that the diffused error can overshoot a little (which the
// diffusion needs to reach the corners of the inks' gamut) but never run away.
constexpr float kBoxMargin = 0.1f;

// Oklab is used for InkDistance::Oklab and CIELAB for every other distance, so Ciede2000 is
// measured between CIELAB points.
Lab perceptual(const LinearRgb &c, InkDistance distance)
{
    return distance == InkDistance::Oklab ? toOklab(c) : toCielab(c);
}

// Only comparisons between differences matter, so the plain distance is left squared and never
// takes a square root.
double difference(const Lab &p, const Lab &q, InkDistance distance)
{
    return distance == InkDistance::Ciede2000 ? ciede2000(p, q) : distanceSquared(p, q);
}

int inkCount(InkSet set)
{
    return set == InkSet::All ? kInkCount : 2; // black and white are inks 0 and 1
}

float channel(const LinearRgb &c, int i)
{
    return i == 0 ? c.red : i == 1 ? c.green : c.blue;
}

using InkPoints = std::array<Lab, kInkCount>;

// Every ink in the palette is converted, even when the set uses fewer; nearestPoint reads only the
// first `count`.
InkPoints inkPoints(const InkPalette &palette, InkDistance distance)
{
    InkPoints points;
    for (std::size_t ink = 0; ink < points.size(); ++ink)
        points[ink] = perceptual(palette.inks[ink], distance);
    return points;
}

// The comparison is strict, so on a tie the lower-numbered ink wins. With a count of 0 it returns
// ink 0.
int nearestPoint(const Lab &target, const InkPoints &inks, int count, InkDistance distance)
{
    int best = 0;
    double bestDifference = std::numeric_limits<double>::infinity();
    for (int ink = 0; ink < count; ++ink) {
        const double d = difference(target, inks[std::size_t(ink)], distance);
        if (d < bestDifference) {
            bestDifference = d;
            best = ink;
        }
    }
    return best;
}

} // namespace

// Converts the whole palette on each call, with no table, so it suits single colours rather than
// whole pictures.
int nearestInk(const InkPalette &palette, const LinearRgb &colour, InkSet set, InkDistance distance)
{
    return nearestPoint(perceptual(colour, distance), inkPoints(palette, distance), inkCount(set), distance);
}

// The box spans, per channel, the lowest to highest value among the set's inks, widened by
// kBoxMargin of that span each side. For example, inks spanning 0..1 give a box of -0.1..1.1.
InkMatcher::InkMatcher(const InkPalette &palette, InkSet set)
{
    float low[3], high[3];
    for (int i = 0; i < 3; ++i) {
        low[i] = high[i] = channel(palette.inks[0], i);
        for (int ink = 1; ink < inkCount(set); ++ink) {
            low[i] = std::min(low[i], channel(palette.inks[std::size_t(ink)], i));
            high[i] = std::max(high[i], channel(palette.inks[std::size_t(ink)], i));
        }
        const float margin = kBoxMargin * (high[i] - low[i]);
        low[i] -= margin;
        high[i] += margin;
        m_low[i] = low[i];
        m_stepScale[i] = (kSteps - 1) / (high[i] - low[i]);
        m_fixedScale[i] = m_stepScale[i] * kFixedOne;
    }
    // Entry i stands for step i - kReachSteps, clamped into the box, so steps outside the box
    // share the edge cells. The square root spaces the cells more finely toward the box's low end.
    for (int i = 0; i < int(m_cellOfStep.size()); ++i) {
        const int step = std::clamp(i - kReachSteps, 0, kSteps - 1);
        const int cell = int(std::lround(std::sqrt((step + 0.5) / kSteps) * (kCells - 1)));
        m_cellOfStep[std::size_t(i)] = std::uint16_t(spreadBits(cell));
    }
    m_lowest = {low[0], low[1], low[2]};
    m_highest = {high[0], high[1], high[2]};
}

// Each cell's centre lies at t squared across the box, which undoes the square-root spacing of
// m_cellOfStep. Each cell keeps the ink nearest to its centre.
InkMatcher::InkMatcher(const InkPalette &palette, InkSet set, InkDistance distance) : InkMatcher(palette, set)
{
    const float *low = m_low;
    const float high[3] = {m_highest.red, m_highest.green, m_highest.blue};
    const auto centre = [&](int index, int i) {
        const float t = float(index) / (kCells - 1);
        return low[i] + t * t * (high[i] - low[i]);
    };
    const InkPoints inks = inkPoints(palette, distance);
    m_table.resize(std::size_t(kCells) * kCells * kCells);
    for (int r = 0; r < kCells; ++r)
        for (int g = 0; g < kCells; ++g)
            for (int b = 0; b < kCells; ++b)
                m_table[std::size_t(cellIndex(r, g, b))] = std::uint8_t(nearestPoint(
                    perceptual({centre(r, 0), centre(g, 1), centre(b, 2)}, distance), inks, inkCount(set), distance));
}

// Each run holds its ink in the low three bits and its length in the rest. The runs, laid end to
// end, must fill the table exactly.
InkMatcher::InkMatcher(const InkPalette &palette, InkSet set, std::span<const std::uint32_t> runs)
    : InkMatcher(palette, set)
{
    m_table.reserve(std::size_t(kCells) * kCells * kCells);
    for (const std::uint32_t run : runs)
        m_table.insert(m_table.end(), run >> 3, std::uint8_t(run & 7));
    assert(m_table.size() == std::size_t(kCells) * kCells * kCells);
}

// The inverse of the run constructor: each stretch of equal entries becomes one run. For example,
// a table of 2, 2, 2, 5 gives 3 << 3 | 2 = 26, then 1 << 3 | 5 = 13.
std::vector<std::uint32_t> InkMatcher::runs() const
{
    std::vector<std::uint32_t> out;
    for (std::size_t start = 0; start < m_table.size();) {
        std::size_t end = start + 1;
        while (end < m_table.size() && m_table[end] == m_table[start])
            ++end;
        out.push_back(std::uint32_t(end - start) << 3 | m_table[start]);
        start = end;
    }
    return out;
}

// The lock is held while a matcher is built, so a second caller with the same inks waits and gets
// the same matcher. If several precomputed tables match, the last one is used.
std::shared_ptr<const InkMatcher> InkMatcher::shared(const InkPalette &palette, InkSet set, InkDistance distance)
{
    struct Built {
        InkPalette palette;
        InkSet set;
        InkDistance distance;
        std::shared_ptr<const InkMatcher> matcher;
    };
    static std::mutex mutex;
    static std::vector<Built> built; // a handful at most: one per palette and set in use
    const std::lock_guard<std::mutex> lock(mutex);
    for (const Built &b : built)
        if (b.set == set && b.distance == distance && sameInks(b.palette.inks, palette.inks))
            return b.matcher;
    std::shared_ptr<const InkMatcher> matcher;
    for (const PrecomputedInkMatcher &p : precomputedInkMatchers())
        if (p.set == set && p.distance == distance && sameInks(p.inks, palette.inks))
            matcher = std::make_shared<const InkMatcher>(palette, set, p.runs);
    if (!matcher)
        matcher = std::make_shared<const InkMatcher>(palette, set, distance);
    constexpr std::size_t kKept = 8;
    // At most kKept matchers are kept; the oldest one built is dropped first.
    if (built.size() == kKept)
        built.erase(built.begin());
    built.push_back({palette, set, distance, matcher});
    return matcher;
}

} // namespace colour
