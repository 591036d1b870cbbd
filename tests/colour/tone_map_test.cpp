// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour/tone_map.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <string>

namespace colour {
namespace {

constexpr double kBlack = 0.0125; // the measured inks' luminances
constexpr double kWhite = 0.3645;

// dark and light are luminances in 0 to 1. strength and knee are copied into otherwise default
// ToneSettings.
struct CurveCase {
    std::string name;
    double dark;  // the picture's percentiles
    double light;
    float strength;
    float knee;
};

// gtest uses the case's name as the parameter's name in test names, so every name here is made
// only of letters.
std::string caseName(const ::testing::TestParamInfo<CurveCase> &info)
{
    return info.param.name;
}

class ToneCurves : public ::testing::TestWithParam<CurveCase> {
protected:
    // The curve maps the case's percentiles onto the ink range from kBlack to kWhite, and the
    // other ToneSettings fields keep their defaults.
    ToneCurve curve() const
    {
        const CurveCase &c = GetParam();
        ToneSettings settings;
        settings.strength = c.strength;
        settings.knee = c.knee;
        return ToneCurve(c.dark, c.light, kBlack, kWhite, settings);
    }
};

// Samples 4001 luminances from 0 to 1 in steps of 0.00025. Each output must be no lower than the
// one before and no higher than kWhite, with 1e-12 allowed for rounding. Together with the check
// at 0, this keeps every output at or above kBlack.
TEST_P(ToneCurves, KeepOrderInsideTheInkRange)
{
    const ToneCurve tone = curve();
    double previous = tone(0);
    EXPECT_GE(previous, kBlack - 1e-12);
    for (int i = 1; i <= 4000; ++i) {
        const double y = tone(i / 4000.0);
        EXPECT_GE(y, previous - 1e-12) << "at luminance " << i / 4000.0;
        EXPECT_LE(y, kWhite + 1e-12);
        previous = y;
    }
}

// Whatever the strength, the lightest percentile (lighter than the paper in every case
// here) lands on the paper white, where the shoulder ends, and black on the black ink.
TEST_P(ToneCurves, PutTheLightestPercentileOnThePaperWhite)
{
    const CurveCase &c = GetParam();
    const ToneCurve tone = curve();
    // The output must equal the paper white to within 1e-9, not just come close to it.
    EXPECT_NEAR(tone(c.light), kWhite, 1e-9);
    EXPECT_NEAR(tone(0), kBlack, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Settings, ToneCurves,
                         ::testing::Values(CurveCase{"Gentle", 0.004, 0.9, 0.0f, 0.6f},
                                           CurveCase{"Default", 0.004, 0.9, 0.6f, 0.6f},
                                           CurveCase{"Full", 0.004, 0.9, 1.0f, 0.6f},
                                           CurveCase{"FullHardKnee", 0.02, 0.95, 1.0f, 0.95f},
                                           CurveCase{"LowKnee", 0.0, 1.0, 0.4f, 0.1f},
                                           CurveCase{"DarkPicturePressedDown", 0.01, 0.5, 0.6f, 0.6f}),
                         caseName);

// At full strength the dark percentile 0.005 maps to black, and so does luminance 0 below it:
// everything under the dark percentile ends at the black ink.
TEST(ToneCurve, AtFullStrengthSpreadsThePercentilesOverTheInks)
{
    ToneSettings settings;
    settings.strength = 1;
    const ToneCurve tone(0.005, 0.8, kBlack, kWhite, settings);
    EXPECT_NEAR(tone(0.005), kBlack, 1e-9);
    EXPECT_NEAR(tone(0.8), kWhite, 1e-9);
    EXPECT_NEAR(tone(0.0), kBlack, 1e-9);
}

// A picture darker than the paper is pressed less than a light one, and never spread:
// its lightest tone stays below the paper white.
TEST(ToneCurve, PressesADarkPictureLess)
{
    // Both curves use default settings and differ only in their light percentile, 0.2 against 1.0.
    const ToneCurve dark(0.0, 0.2, kBlack, kWhite, ToneSettings{});
    const ToneCurve light(0.0, 1.0, kBlack, kWhite, ToneSettings{});
    EXPECT_GT(dark(0.1), light(0.1));
    EXPECT_LT(dark(0.2), kWhite);
}

// In a 100 x 100 picture, row 2 is painted black and row 98 white, each 100 pixels, which is 1% of
// the picture.
TEST(ToneCurve, FindsThePercentilesOfAPicture)
{
    // 1% black, 98% mid grey, 1% white: the 0.5% and 99.5% percentiles are black and white.
    test::Picture picture(100, 100);
    picture.fill(128, 128, 128);
    for (int x = 0; x < 100; ++x) {
        picture.set(x, 2, 0, 0, 0);
        picture.set(x, 98, 255, 255, 255);
    }
    ToneSettings settings;
    settings.strength = 1;
    // The percentiles come from the picture itself, and the ink ends come from measuredInks().
    const ToneCurve tone = ToneCurve::forPicture(picture.view(), measuredInks(), settings);
    EXPECT_NEAR(tone(0), luminance(measuredInks().inks[kBlackInk]), 1e-6);
    EXPECT_NEAR(tone(1), luminance(measuredInks().inks[kWhiteInk]), 1e-6);
    // grey is the linear light of sRGB value 128. The curve must still rise between half that
    // value and the full value.
    const double grey = srgbToLinearTable()[128];
    EXPECT_GT(tone(grey), tone(0.5 * grey));
}

// With automatic off, the tables must equal the plain sRGB-to-linear table, and saturation must
// stay 1, whatever the picture holds.
TEST(ToneTables, WithoutAutomaticToneAreThePlainLinearLight)
{
    test::Picture picture(4, 4);
    ToneSettings settings;
    settings.automatic = false;
    const ToneTables tables = makeToneTables(picture.view(), measuredInks(), settings);
    EXPECT_EQ(tables.red, srgbToLinearTable());
    EXPECT_EQ(tables.blue, srgbToLinearTable());
    EXPECT_EQ(tables.saturation, 1.0f);
}

// Over a random picture, the Percentiles method must start the green table at the black ink's
// green and end it at the white ink's green, each to within 1e-3. The loop checks that the red
// table never falls.
TEST(ToneTables, RunFromTheBlackInkToTheWhiteInk)
{
    test::Picture picture(64, 64);
    picture.randomise(3);
    ToneSettings settings;
    settings.method = ToneMethod::Percentiles;
    const ToneTables tables = makeToneTables(picture.view(), measuredInks(), settings);
    const InkPalette &inks = measuredInks();
    EXPECT_NEAR(tables.green[0], inks.inks[kBlackInk].green, 1e-3);
    EXPECT_NEAR(tables.green[255], inks.inks[kWhiteInk].green, 1e-3);
    for (std::size_t v = 1; v < 256; ++v)
        EXPECT_GE(tables.red[v], tables.red[v - 1]);
}

} // namespace
} // namespace colour
