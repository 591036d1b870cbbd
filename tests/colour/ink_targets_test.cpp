// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour/ink_targets.h"
#include "colour/tone_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>

namespace colour {
namespace {

constexpr double kBalance = 0.625;

double lightnessOfTarget(const InkTargets &targets, int r, int g, int b)
{
    return lightnessOf(luminance(targets(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b))));
}

// Black aims near the black ink (a touch lighter where that makes it neutral), white at
// the paper. The nodes hold the best mixtures found by a local search, so a grey ramp may
// step back a little where the best mixture changes inks: never by more than an L* unit
// and a half, under what the diffusion's own grain shows.
TEST(InkTargets, GreysKeepTheirOrderFromTheBlackInkToThePaper)
{
    const InkPalette &inks = measuredInks();
    const auto targets = InkTargets::shared(inks, InkSet::All, kBalance);
    const double black = lightnessOf(luminance(inks.inks[kBlackInk]));
    const double white = lightnessOf(luminance(inks.inks[kWhiteInk]));
    EXPECT_GE(lightnessOfTarget(*targets, 0, 0, 0), black - 1e-6);
    EXPECT_LE(lightnessOfTarget(*targets, 0, 0, 0), black + 5);
    EXPECT_NEAR(lightnessOfTarget(*targets, 255, 255, 255), white, 1.0);
    double previous = lightnessOfTarget(*targets, 0, 0, 0);
    for (int v = 1; v < 256; ++v) {
        const double l = lightnessOfTarget(*targets, v, v, v);
        EXPECT_GE(l, previous - 1.5) << "grey " << v;
        previous = l;
    }
}

// Every target is a mixture of the inks, so the diffusion can reach it: inside the
// box of the inks' channels, its luminance between the black ink's and the paper's.
TEST(InkTargets, AreMixturesOfTheInks)
{
    const InkPalette &inks = measuredInks();
    const auto targets = InkTargets::shared(inks, InkSet::All, kBalance);
    LinearRgb low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (const LinearRgb &c : inks.inks) {
        low = {std::min(low.red, c.red), std::min(low.green, c.green), std::min(low.blue, c.blue)};
        high = {std::max(high.red, c.red), std::max(high.green, c.green), std::max(high.blue, c.blue)};
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 2000; ++i) {
        const LinearRgb t = (*targets)(std::uint8_t(byte(random)), std::uint8_t(byte(random)), std::uint8_t(byte(random)));
        EXPECT_GE(t.red, low.red - 1e-5f);
        EXPECT_LE(t.red, high.red + 1e-5f);
        EXPECT_GE(t.green, low.green - 1e-5f);
        EXPECT_LE(t.green, high.green + 1e-5f);
        EXPECT_GE(t.blue, low.blue - 1e-5f);
        EXPECT_LE(t.blue, high.blue + 1e-5f);
    }
}

// A saturated colour keeps its hue: red goes to a reddish mixture, blue to a bluish one.
TEST(InkTargets, KeepTheHueOfSaturatedColours)
{
    const auto targets = InkTargets::shared(measuredInks(), InkSet::All, kBalance);
    const Lab red = toCielab((*targets)(255, 0, 0));
    const Lab blue = toCielab((*targets)(0, 0, 255));
    const Lab yellow = toCielab((*targets)(255, 255, 0));
    EXPECT_GT(red.a, 20);
    EXPECT_LT(blue.b, -20);
    EXPECT_GT(yellow.b, 40);
}

// With black and white only, every target is a grey between the two inks.
TEST(InkTargets, InBlackAndWhiteMixOnlyTheBlackAndWhiteInks)
{
    const InkPalette &inks = measuredInks();
    const auto targets = InkTargets::shared(inks, InkSet::BlackAndWhite, kBalance);
    const LinearRgb &black = inks.inks[kBlackInk];
    const LinearRgb &white = inks.inks[kWhiteInk];
    for (const auto &[r, g, b] : {std::array{255, 0, 0}, std::array{0, 200, 40}, std::array{90, 90, 250}}) {
        const LinearRgb t = (*targets)(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
        const double share = (t.green - black.green) / (white.green - black.green);
        EXPECT_GE(share, -1e-6);
        EXPECT_LE(share, 1 + 1e-6);
        EXPECT_NEAR(t.red, black.red + share * (white.red - black.red), 1e-5);
        EXPECT_NEAR(t.blue, black.blue + share * (white.blue - black.blue), 1e-5);
    }
}

bool sameNodes(std::span<const LinearRgb> p, std::span<const LinearRgb> q)
{
    return std::equal(p.begin(), p.end(), q.begin(), q.end(), [](const LinearRgb &a, const LinearRgb &b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    });
}

// The lookups made at build time are bit for bit those the constructor builds now, for
// every built-in palette and ink set, and they are what shared() hands out.
TEST(InkTargets, PrecomputedLookupsMatchTheOnesBuiltNow)
{
    const float balance = ToneSettings{}.balance;
    int found = 0;
    for (const InkPalette *palette : {&measuredInks(), &nominalInks()})
        for (const InkSet set : {InkSet::All, InkSet::BlackAndWhite})
            for (const PrecomputedInkTargets &p : precomputedInkTargets()) {
                if (p.set != set || !sameInks(p.inks, palette->inks))
                    continue;
                ++found;
                EXPECT_EQ(p.balance, balance);
                const InkTargets built(*palette, set, p.balance);
                EXPECT_TRUE(sameNodes(built.nodes(), p.nodes)) << palette->name;
                EXPECT_TRUE(sameNodes(InkTargets::shared(*palette, set, balance)->nodes(), p.nodes)) << palette->name;
            }
    EXPECT_EQ(found, 4);
}

} // namespace
} // namespace colour
