// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour/ink_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace colour {
namespace {

// Pairs and differences published with the CIEDE2000 formulation's test data
// (Sharma, Wu, Dalal 2005), chosen to cross the hue and chroma special cases.
struct Ciede2000Case {
    Lab first;
    Lab second;
    double expected;
};

class Ciede2000Reference : public ::testing::TestWithParam<Ciede2000Case> {};

TEST_P(Ciede2000Reference, MatchesThePublishedDifference)
{
    const Ciede2000Case &c = GetParam();
    EXPECT_NEAR(ciede2000(c.first, c.second), c.expected, 1e-4);
    EXPECT_NEAR(ciede2000(c.second, c.first), c.expected, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Ciede2000Reference,
                         ::testing::Values(Ciede2000Case{{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
                                           Ciede2000Case{{50, -1, 2}, {50, 0, 0}, 2.3669},
                                           Ciede2000Case{{50, 2.49, -0.001}, {50, -2.49, 0.0011}, 7.2195},
                                           Ciede2000Case{{50, 2.5, 0}, {73, 25, -18}, 27.1492},
                                           Ciede2000Case{{60.2574, -34.0099, 36.2677},
                                                         {60.4626, -34.1751, 39.4387},
                                                         1.2644},
                                           Ciede2000Case{{2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514},
                                                         0.9082}));

LinearRgb randomColourIn(const InkMatcher &matcher, std::mt19937 &engine)
{
    std::uniform_real_distribution<float> unit(0, 1);
    const LinearRgb &lo = matcher.lowest();
    const LinearRgb &hi = matcher.highest();
    // Squared draws put as many colours in the dark half of the box as the eye sees
    // there; the box's overshoot below zero is no colour anybody asks for.
    const auto draw = [&](float low, float high) {
        const float t = unit(engine);
        low = std::max(low, 0.0f);
        return low + t * t * (high - low);
    };
    return {draw(lo.red, hi.red), draw(lo.green, hi.green), draw(lo.blue, hi.blue)};
}

double difference(const InkPalette &palette, const LinearRgb &c, int ink, InkDistance distance)
{
    const LinearRgb &i = palette.inks[std::size_t(ink)];
    if (distance == InkDistance::Oklab)
        return std::sqrt(distanceSquared(toOklab(c), toOklab(i)));
    if (distance == InkDistance::Cielab)
        return std::sqrt(distanceSquared(toCielab(c), toCielab(i))) / 100; // to OKLab's scale
    return ciede2000(toCielab(c), toCielab(i)) / 100;
}

struct MatcherCase {
    std::string name;
    const InkPalette &(*palette)();
    InkSet set;
    InkDistance distance;
    double tolerance; // how much farther the table's ink may look than the nearest
};

std::string caseName(const ::testing::TestParamInfo<MatcherCase> &info)
{
    return info.param.name;
}

class InkLookup : public ::testing::TestWithParam<MatcherCase> {};

// The table answers for its cell's centre; a colour near a border between two inks may
// get the other one, but never one that looks clearly farther than the nearest: by 3
// OKLab hundredths, or 5 to 6 CIELAB units (the cells, even in the square root of linear
// light, are coarser than CIELAB's cube root in the darkest colours).
TEST_P(InkLookup, AgreesWithTheBruteForceSearch)
{
    const MatcherCase &c = GetParam();
    const InkPalette &palette = c.palette();
    const InkMatcher matcher(palette, c.set, c.distance);
    std::mt19937 engine(7);
    constexpr int kColours = 20000;
    int agreed = 0;
    for (int i = 0; i < kColours; ++i) {
        const LinearRgb colour = randomColourIn(matcher, engine);
        const int reference = nearestInk(palette, colour, c.set, c.distance);
        const int looked = matcher.nearestInBox(colour);
        ASSERT_LT(looked, c.set == InkSet::All ? kInkCount : 2);
        agreed += looked == reference;
        EXPECT_LE(difference(palette, colour, looked, c.distance),
                  difference(palette, colour, reference, c.distance) + c.tolerance)
            << "colour " << colour.red << ", " << colour.green << ", " << colour.blue;
    }
    EXPECT_GE(agreed, kColours * 97 / 100);
}

TEST_P(InkLookup, EveryInkMatchesItself)
{
    const MatcherCase &c = GetParam();
    const InkMatcher matcher(c.palette(), c.set, c.distance);
    for (int ink = 0; ink < (c.set == InkSet::All ? kInkCount : 2); ++ink)
        EXPECT_EQ(matcher.nearestInBox(matcher.clampToBox(c.palette().inks[std::size_t(ink)])), ink);
}

// The fixed-point lookup of the diffusion gives the ink of the clamped colour, for colours
// inside the box and up to its reach outside, where the clamp is folded into the steps.
TEST_P(InkLookup, FixedPointLookupClampsOntoTheBox)
{
    const MatcherCase &c = GetParam();
    const InkMatcher matcher(c.palette(), c.set, c.distance);
    const LinearRgb &lo = matcher.lowest();
    const LinearRgb &hi = matcher.highest();
    std::mt19937 engine(11);
    // Places in box widths, out to just inside the lookup's reach either side.
    constexpr float kReach = float(InkMatcher::kReach) - 0.01f;
    std::uniform_real_distribution<float> place(-kReach, 1 + kReach);
    const auto draw = [&](float low, float high) { return low + place(engine) * (high - low); };
    int agreed = 0;
    constexpr int kColours = 20000;
    for (int i = 0; i < kColours; ++i) {
        const LinearRgb colour{draw(lo.red, hi.red), draw(lo.green, hi.green), draw(lo.blue, hi.blue)};
        const std::array<int, 3> fixed = matcher.fixedOf(colour);
        agreed += matcher.nearestAtFixed(fixed[0], fixed[1], fixed[2]) == matcher.nearestInBox(matcher.clampToBox(colour));
    }
    // Rounding to the fixed point's 1/256 step may move a colour on a cell border across it.
    EXPECT_GE(agreed, kColours * 999 / 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, InkLookup,
    ::testing::Values(MatcherCase{"MeasuredOklab", measuredInks, InkSet::All, InkDistance::Oklab, 0.03},
                      MatcherCase{"MeasuredCielab", measuredInks, InkSet::All, InkDistance::Cielab, 0.05},
                      MatcherCase{"MeasuredCiede2000", measuredInks, InkSet::All, InkDistance::Ciede2000, 0.06},
                      MatcherCase{"NominalOklab", nominalInks, InkSet::All, InkDistance::Oklab, 0.03},
                      MatcherCase{"MeasuredBlackAndWhite", measuredInks, InkSet::BlackAndWhite,
                                  InkDistance::Oklab, 0.03}),
    caseName);

TEST(InkMatcherShared, GivesOneTableForTheSameInks)
{
    const auto first = InkMatcher::shared(measuredInks(), InkSet::All, InkDistance::Oklab);
    const auto again = InkMatcher::shared(measuredInks(), InkSet::All, InkDistance::Oklab);
    const auto other = InkMatcher::shared(nominalInks(), InkSet::All, InkDistance::Oklab);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_NE(first.get(), other.get());
}

// The tables made at build time are cell for cell those the constructor works out now,
// for every built-in palette and ink set, and they are what shared() hands out.
TEST(InkMatcherShared, PrecomputedTablesMatchTheOnesBuiltNow)
{
    int found = 0;
    for (const InkPalette *palette : {&measuredInks(), &nominalInks()})
        for (const InkSet set : {InkSet::All, InkSet::BlackAndWhite})
            for (const PrecomputedInkMatcher &p : precomputedInkMatchers()) {
                if (p.set != set || !sameInks(p.inks, palette->inks))
                    continue;
                ++found;
                const InkMatcher built(*palette, set, p.distance);
                EXPECT_EQ(built.cells(), InkMatcher(*palette, set, p.runs).cells()) << palette->name;
                EXPECT_EQ(built.cells(), InkMatcher::shared(*palette, set, p.distance)->cells()) << palette->name;
            }
    EXPECT_EQ(found, 4);
}

TEST(InkPalettes, MeasuredPaperIsAGreyAtLightnessSixtySeven)
{
    const InkPalette &inks = measuredInks();
    EXPECT_NEAR(lightnessOf(luminance(inks.inks[kWhiteInk])), 66.9, 0.1);
    EXPECT_NEAR(lightnessOf(luminance(inks.inks[kBlackInk])), 10.9, 0.1);
    const Rgb white = inks.shown(kWhiteInk);
    EXPECT_EQ(white.red, 156);
    EXPECT_EQ(white.green, 164);
    EXPECT_EQ(white.blue, 164);
}

TEST(InkPalettes, CodeColoursPutEachInkAtItsCode)
{
    const std::array<Rgb, 7> colours = nominalInks().codeColours();
    for (int ink = 0; ink < kInkCount; ++ink) {
        const Rgb &c = colours[std::size_t(paletteCode(ink))];
        EXPECT_EQ(c.red, PanelPalette[std::size_t(ink)].red);
        EXPECT_EQ(c.green, PanelPalette[std::size_t(ink)].green);
        EXPECT_EQ(c.blue, PanelPalette[std::size_t(ink)].blue);
    }
}

} // namespace
} // namespace colour
