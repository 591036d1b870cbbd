// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour/ink_dither.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <string>

namespace colour {
namespace {

using test::Picture;

// Returns the index of the ink whose PanelPalette colour the pixel holds, reading bytes as blue,
// green, red. Any other colour gives -1, which the callers treat as a failure.
int inkOfNominal(const std::uint8_t *p)
{
    for (int ink = 0; ink < kInkCount; ++ink) {
        const Rgb &c = PanelPalette[std::size_t(ink)];
        if (p[0] == c.blue && p[1] == c.green && p[2] == c.red)
            return ink;
    }
    return -1;
}

struct MethodCase {
    std::string name;
    InkMethod method;
};

// All five methods. Only the two error-diffusion ones are also checked for mean colour below.
const auto kMethods = ::testing::Values(MethodCase{"FloydSteinberg", InkMethod::FloydSteinberg},
                                        MethodCase{"TwelveNeighbour", InkMethod::TwelveNeighbour},
                                        MethodCase{"Ordered", InkMethod::Ordered},
                                        MethodCase{"Random", InkMethod::Random},
                                        MethodCase{"Nearest", InkMethod::Nearest});

std::string methodName(const ::testing::TestParamInfo<MethodCase> &info)
{
    return info.param.name;
}

class EveryMethod : public ::testing::TestWithParam<MethodCase> {};

// Every pixel comes out as one ink's nominal colour, so the code mapping gives one of
// the six codes; black and white gives only those two; the fourth byte and the row
// padding are left alone. Rows of one and two pixels have the kernel and the pixel
// ahead reach past both ends at once.
TEST_P(EveryMethod, WritesOnlyTheInksAllowed)
{
    struct Size {
        int width, height;
    };
    // A 1 x 3 picture puts both row ends on one pixel, and a 2 x 1 picture has a single row with
    // nothing below.
    for (const Size size : {Size{53, 31}, Size{1, 3}, Size{2, 1}}) {
        for (const InkSet set : {InkSet::All, InkSet::BlackAndWhite}) {
            for (const int bytesPerPixel : {3, 4}) {
                Picture picture(size.width, size.height, bytesPerPixel);
                picture.randomise(11);
                InkDitherSettings settings;
                settings.method = GetParam().method;
                settings.inks = set;
                // A fresh generator with the same seed for each picture, so every method and size
                // starts from the same random state.
                ThresholdRandom random(5);
                InkDither(picture.view(), measuredInks(), settings, random);
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < size.width; ++x) {
                        const int ink = inkOfNominal(picture.pixel(x, y));
                        ASSERT_GE(ink, 0) << x << ", " << y;
                        // BlackAndWhite allows only inks 0 and 1.
                        ASSERT_LT(ink, set == InkSet::All ? kInkCount : 2);
                        // Starts at 0xFF so a code the mapping never wrote cannot pass by chance.
                        std::uint8_t code = 0xFF;
                        mapPixelsToCodes(picture.pixel(x, y), 1, bytesPerPixel, &code);
                        EXPECT_EQ(code, paletteCode(ink));
                    }
                EXPECT_TRUE(picture.untouchedOutsidePixels()) << size.width << " x " << size.height;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, EveryMethod, kMethods, methodName);

// A flat patch of a colour the inks can mix comes out, on average over the patch,
// as that colour in linear light: the diffusion neither loses nor adds colour.
struct PatchCase {
    std::string name;
    // In every patch below the shares sum to 1, so the target lies within what the inks can mix.
    std::array<double, kInkCount> mix; // shares of the inks
};

// Names join method and patch, e.g. FloydSteinbergMidGrey.
std::string mixName(const ::testing::TestParamInfo<std::tuple<MethodCase, PatchCase>> &info)
{
    return std::get<0>(info.param).name + std::get<1>(info.param).name;
}

class FlatPatches : public ::testing::TestWithParam<std::tuple<MethodCase, PatchCase>> {};

TEST_P(FlatPatches, KeepTheirMeanColour)
{
    const auto &[method, patch] = GetParam();
    const InkPalette &inks = measuredInks();
    double target[3] = {0, 0, 0};
    for (int ink = 0; ink < kInkCount; ++ink) {
        const LinearRgb &c = inks.inks[std::size_t(ink)];
        target[0] += patch.mix[std::size_t(ink)] * c.red;
        target[1] += patch.mix[std::size_t(ink)] * c.green;
        target[2] += patch.mix[std::size_t(ink)] * c.blue;
    }
    constexpr int kSize = 128;
    Picture picture(kSize, kSize);
    // The colour is rounded to 8-bit sRGB before filling. wanted is read back from the stored
    // pixel, with red at byte 2, so the comparison is against what the picture actually holds, not
    // the unrounded target.
    picture.fill(linearToSrgb8(target[0]), linearToSrgb8(target[1]), linearToSrgb8(target[2]));
    const std::array<float, 256> &linear = srgbToLinearTable();
    const std::uint8_t *p = picture.pixel(0, 0);
    const double wanted[3] = {linear[p[2]], linear[p[1]], linear[p[0]]};

    InkDitherSettings settings;
    settings.method = method.method;
    // With automatic tone off, the output mean is expected to match the filled colour itself.
    settings.tone.automatic = false;
    ThresholdRandom random(5);
    InkDither(picture.view(), inks, settings, random);

    double mean[3] = {0, 0, 0};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The result is used as an index directly, relying on every pixel being an ink as
            // WritesOnlyTheInksAllowed checks; -1 would index out of range.
            const LinearRgb &c = inks.inks[std::size_t(inkOfNominal(picture.pixel(x, y)))];
            mean[0] += c.red;
            mean[1] += c.green;
            mean[2] += c.blue;
        }
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(mean[channel] / (kSize * kSize), wanted[channel], 0.004) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, FlatPatches,
    ::testing::Combine(::testing::Values(MethodCase{"FloydSteinberg", InkMethod::FloydSteinberg},
                                         MethodCase{"TwelveNeighbour", InkMethod::TwelveNeighbour}),
                       ::testing::Values(PatchCase{"MidGrey", {0.5, 0.5, 0, 0, 0, 0}},
                                         PatchCase{"LightGrey", {0.1, 0.9, 0, 0, 0, 0}},
                                         PatchCase{"Skin", {0.1, 0.4, 0.25, 0.25, 0, 0}},
                                         PatchCase{"Sky", {0, 0.5, 0, 0, 0.5, 0}},
                                         PatchCase{"Foliage", {0.3, 0, 0.2, 0, 0, 0.5}},
                                         PatchCase{"Yellow", {0, 0.2, 0.8, 0, 0, 0}})),
    mixName);

TEST(InkDither, LeavesAnEmptyPictureAlone)
{
    ThresholdRandom random(1);
    // A default PixelView has no pixels. The test passes if the call returns without touching
    // memory.
    InkDither(PixelView{}, measuredInks(), InkDitherSettings{}, random);
}

// The same picture gives the same frame: nothing depends on what ran before.
TEST(InkDither, IsReproducible)
{
    Picture first(40, 30), second(40, 30);
    first.randomise(9);
    second.randomise(9);
    // Both calls share one generator, so equal bytes also require the first call to leave nothing
    // in it that changes the second.
    ThresholdRandom random(1);
    InkDither(first.view(), measuredInks(), InkDitherSettings{}, random);
    InkDither(second.view(), measuredInks(), InkDitherSettings{}, random);
    EXPECT_EQ(first.bytes(), second.bytes());
}

} // namespace
} // namespace colour
