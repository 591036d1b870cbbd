// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour/threshold_dither.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace colour {
namespace {

using test::Picture;

// (M * 255) div 64 for the 4 x 4 Bayer matrix times four, by y mod 4 and x mod 4.
constexpr std::array<std::array<int, 4>, 4> kExpectedThresholds{{
    {0, 127, 31, 159},
    {191, 63, 223, 95},
    {47, 175, 15, 143},
    {239, 111, 207, 79},
}};

// A channel must turn white only when its value is above its position's threshold. At (1, 0),
// where the threshold is 127, red 127 goes to 0, green 128 goes to 255 and blue 126 goes to 0. At
// (0, 0), where the threshold is 0, blue is clamped to 0 and stays 0, while green 1 turns white.
TEST(OrderedThreshold, EachPositionSwitchesJustAboveItsThreshold)
{
    // 8 x 8 so the pattern is seen repeating across and down. Red sits on the
    // threshold, green one above it, blue one below it.
    Picture picture(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The y mod 4 row and x mod 4 column pick each pixel's threshold, so pixel (5, 6) uses
            // row 2, column 1, which is 175.
            const int t = kExpectedThresholds[std::size_t(y % 4)][std::size_t(x % 4)];
            picture.set(x, y, t, t + 1, std::max(t - 1, 0));
        }
    // Every call in this file builds a fresh ThresholdRandom with a fixed seed, so each run is
    // repeatable.
    ThresholdRandom random(1);
    ThresholdDither(picture.view(), kOrderedThreshold, random);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(::testing::Message() << "pixel (" << x << ", " << y << ")");
            EXPECT_EQ(picture.red(x, y), 0);
            EXPECT_EQ(picture.green(x, y), 255);
            EXPECT_EQ(picture.blue(x, y), 0);
        }
    // The picture has the default 4 bytes a pixel, so this checks both the fourth bytes and the
    // row padding.
    EXPECT_TRUE(picture.untouchedOutsidePixels());
}

// level is written to all three channels of every pixel. whitePerSixteen is how many of the 16
// matrix positions the test expects to turn white.
struct UniformCase {
    int level;
    int whitePerSixteen;
};

class OrderedUniformTest : public ::testing::TestWithParam<UniformCase> {};

// A pixel turns white where the level is above the threshold. For level 128 that is the nine
// entries 0, 15, 31, 47, 63, 79, 95, 111 and 127. For level 240 it is all sixteen, since the
// largest entry is 239.
TEST_P(OrderedUniformTest, WhiteShareFollowsTheMatrix)
{
    const UniformCase &c = GetParam();
    // The 3-byte and 4-byte layouts place the channels at different offsets within each row, so
    // both are run.
    for (const int bytesPerPixel : {3, 4}) {
        Picture picture(12, 8, bytesPerPixel);
        picture.fill(c.level, c.level, c.level);
        ThresholdRandom random(1);
        ThresholdDither(picture.view(), kOrderedThreshold, random);
        int white = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                // All three channels of a pixel meet the same threshold, so a grey pixel must come
                // out grey.
                ASSERT_EQ(picture.green(x, y), picture.red(x, y));
                ASSERT_EQ(picture.blue(x, y), picture.red(x, y));
                // The pattern repeats every 4 pixels across and down.
                ASSERT_EQ(picture.red(x, y), picture.red(x % 4, y % 4));
                white += picture.red(x, y) == 255;
            }
        // The 12 x 8 picture holds six copies of the 4 x 4 tile, so the white count is six times
        // the count per tile.
        EXPECT_EQ(white, c.whitePerSixteen * 6) << bytesPerPixel << " bytes a pixel";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, OrderedUniformTest,
                         ::testing::Values(UniformCase{0, 0}, UniformCase{1, 1},
                                           UniformCase{128, 9}, UniformCase{239, 15},
                                           UniformCase{240, 16}, UniformCase{255, 16}));

// 255 is above every threshold (the largest is 239), and 0 is above none of them, so no channel
// changes. The comparison covers the whole buffer, fourth bytes and padding included.
TEST(OrderedThreshold, FullChannelsComeOutUnchanged)
{
    Picture picture = test::fullChannelPicture(9, 6);
    const std::vector<std::uint8_t> before = picture.bytes();
    ThresholdRandom random(1);
    ThresholdDither(picture.view(), kOrderedThreshold, random);
    EXPECT_EQ(picture.bytes(), before);
}

// Any mode other than the ordered and random ones must leave every byte as it was. Seeding with
// mode + 10 gives each mode its own random picture.
TEST(ThresholdDither, OtherModesChangeNothing)
{
    for (const int mode : {-1, 2, 7}) {
        Picture picture(5, 5);
        picture.randomise(std::uint32_t(mode + 10));
        const std::vector<std::uint8_t> before = picture.bytes();
        ThresholdRandom random(1);
        ThresholdDither(picture.view(), mode, random);
        EXPECT_EQ(picture.bytes(), before) << "mode " << mode;
    }
}

// Each call dithers the same picture, made from seed 99, so any difference between two results
// comes only from the threshold seed.
std::vector<std::uint8_t> randomResult(std::uint64_t seed)
{
    Picture picture(40, 30);
    picture.randomise(99);
    ThresholdRandom random(seed);
    ThresholdDither(picture.view(), kRandomThreshold, random);
    EXPECT_TRUE(picture.onlyFullChannels());
    EXPECT_TRUE(picture.untouchedOutsidePixels());
    return picture.bytes();
}

TEST(RandomThreshold, SameSeedSameResultOtherSeedOtherResult)
{
    EXPECT_EQ(randomResult(1234), randomResult(1234));
    // 1200 pixels of three channels each make two seeds giving equal bytes very unlikely.
    EXPECT_NE(randomResult(1234), randomResult(1235));
}

// A value turns white when the draw is below it. A value of 0 can never turn white, 128 turns
// white for half the draws, and 255 turns white unless the draw is 255.
TEST(RandomThreshold, ZeroStaysZeroAndGreyIsHalfWhite)
{
    Picture picture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.set(x, y, 0, 128, 255);
    ThresholdRandom random(77);
    ThresholdDither(picture.view(), kRandomThreshold, random);
    int greyWhite = 0;
    int fullWhite = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(picture.red(x, y), 0);
            greyWhite += picture.green(x, y) == 255;
            fullWhite += picture.blue(x, y) == 255;
        }
    // 4096 draws: 128 of 256 values are below 128; 255 of 256 below 255. Bounds are
    // about six standard deviations.
    EXPECT_NEAR(greyWhite, 2048, 200);
    // 4096 × 255 / 256 = 4080, with a standard deviation of about 4. The grey count has a standard
    // deviation of √(4096 / 4) = 32, so a bound of 200 is about six of them.
    EXPECT_NEAR(fullWhite, 4080, 25);
    EXPECT_LT(fullWhite, 4096 + 1);
}

// The random pass continues with the same ThresholdRandom after the ordered pass. Only channels
// the ordered pass set to 0 are checked, since a 0 can never turn white.
TEST(RandomThreshold, RunsOverTheOrderedResult)
{
    Picture picture(16, 16);
    picture.randomise(8);
    ThresholdRandom random(5);
    ThresholdDither(picture.view(), kOrderedThreshold, random);
    Picture ordered = picture;
    ThresholdDither(picture.view(), kRandomThreshold, random);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) {
                if (ordered.pixel(x, y)[c] == 0) {
                    ASSERT_EQ(picture.pixel(x, y)[c], 0);
                }
            }
}

// Rows done a few at a time, in order, keep each row's place in the ordered matrix and
// draw the same numbers as the whole picture at once.
TEST(ThresholdDitherRows, BatchesMatchTheWholePicture)
{
    // The batch ends include 7 twice, which makes an empty batch from row 7 to row 7. The last end
    // is 19, the height, so the batches cover rows 0 to 18 exactly once.
    for (int mode : {int(kOrderedThreshold), int(kRandomThreshold)})
        for (int bytesPerPixel : {3, 4}) {
            Picture original(23, 19, bytesPerPixel);
            original.randomise(7);
            Picture whole = original;
            ThresholdRandom wholeRandom(11);
            ThresholdDither(whole.view(), mode, wholeRandom);
            Picture batched = original;
            ThresholdRandom batchRandom(11);
            int first = 0;
            for (int end : {1, 2, 7, 7, 13, 19}) {
                ThresholdDitherRows(batched.view(), first, end, mode, batchRandom);
                first = end;
            }
            EXPECT_EQ(batched.bytes(), whole.bytes()) << "mode " << mode << " at " << bytesPerPixel;
            // Equal next draws show that the batched run used exactly as many draws as the
            // whole-picture run, in both modes.
            EXPECT_EQ(batchRandom.next(), wholeRandom.next()) << "mode " << mode << " at " << bytesPerPixel;
        }
}

// 102400 draws give an expected 400 per value, with a standard deviation of about 20, so the
// tolerance of 120 is about six of them. Indexing the histogram with next() relies on every draw
// being below 256.
TEST(ThresholdRandom, DrawsCoverEveryByteEvenly)
{
    ThresholdRandom random(2024);
    std::array<int, 256> histogram{};
    for (int i = 0; i < 256 * 400; ++i)
        ++histogram[random.next()];
    for (int v = 0; v < 256; ++v)
        EXPECT_NEAR(histogram[std::size_t(v)], 400, 120) << "value " << v;
}

} // namespace
} // namespace colour
