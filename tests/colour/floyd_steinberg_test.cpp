// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour/floyd_steinberg.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace colour {
namespace {

using test::Picture;

// The diffusion as plainly as it can be written, each share added into the
// neighbour's bytes and clamped there. The routine under test keeps neighbours in
// registers and runs rows in pairs, and must agree with this to the bit.
void slowFloydSteinberg(PixelView picture, bool blackAndWhite)
{
    const int w = picture.width;
    const int h = picture.height;
    const int bpp = picture.bytesPerPixel;
    const auto addTo = [&](int x, int y, int channel, int amount) {
        std::uint8_t &byte = picture.row(y)[x * bpp + channel];
        byte = std::uint8_t(std::clamp(int(byte) + amount, 0, 255));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t *p = picture.row(y) + x * bpp;
            int next[3];
            if (blackAndWhite) {
                const int grey = (p[0] + p[1] + p[2]) / 3;
                next[0] = next[1] = next[2] = grey > 128 ? 255 : 0;
            } else {
                for (int c = 0; c < 3; ++c)
                    next[c] = p[c] > 128 ? 255 : 0;
            }
            int error[3];
            for (int c = 0; c < 3; ++c) {
                error[c] = p[c] - next[c];
                p[c] = std::uint8_t(next[c]);
            }
            for (int c = 0; c < 3; ++c) {
                if (x < w - 1)
                    addTo(x + 1, y, c, error[c] * 7 / 16);
                if (x > 0 && y < h - 1)
                    addTo(x - 1, y + 1, c, error[c] * 3 / 16);
                if (y < h - 1)
                    addTo(x, y + 1, c, error[c] * 5 / 16);
                if (x < w - 1 && y < h - 1)
                    addTo(x + 1, y + 1, c, error[c] * 1 / 16);
            }
        }
}

struct SizeCase {
    int width;
    int height;
    int bytesPerPixel;
    bool blackAndWhite;
};

void PrintTo(const SizeCase &c, std::ostream *os)
{
    *os << c.width << "x" << c.height << "@" << c.bytesPerPixel << (c.blackAndWhite ? " bw" : "");
}

class FloydSteinbergReferenceTest : public ::testing::TestWithParam<SizeCase> {};

// Every width and height around the edges of the row pairing, on noise.
TEST_P(FloydSteinbergReferenceTest, MatchesPlainDiffusionExactly)
{
    const SizeCase &c = GetParam();
    Picture fast(c.width, c.height, c.bytesPerPixel);
    fast.randomise(std::uint32_t(c.width * 1000 + c.height));
    Picture slow = fast;
    FloydSteinbergDither(fast.view(), c.blackAndWhite);
    slowFloydSteinberg(slow.view(), c.blackAndWhite);
    ASSERT_EQ(fast.bytes(), slow.bytes()); // includes the fourth bytes and row padding
}

std::vector<SizeCase> referenceSizes()
{
    std::vector<SizeCase> sizes;
    for (int width : {1, 2, 3, 4, 5, 6, 7, 33})
        for (int height : {1, 2, 3, 4, 5, 8})
            sizes.push_back({width, height, (width + height) % 2 == 0 ? 4 : 3, false});
    for (const bool blackAndWhite : {false, true})
        for (const int bytesPerPixel : {3, 4}) {
            sizes.push_back({64, 41, bytesPerPixel, blackAndWhite});
            sizes.push_back({5, 6, bytesPerPixel, blackAndWhite});
        }
    return sizes;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FloydSteinbergReferenceTest, ::testing::ValuesIn(referenceSizes()));

using test::RedCase;

class FloydSteinbergRedTest : public ::testing::TestWithParam<RedCase> {};

TEST_P(FloydSteinbergRedTest, GivesHandWorkedResult)
{
    for (const int bytesPerPixel : {3, 4}) {
        bool untouched = false;
        const std::vector<int> reds = test::redsAfter(
            GetParam(), bytesPerPixel,
            [](PixelView view) { FloydSteinbergDither(view, false); }, untouched);
        EXPECT_EQ(reds, GetParam().expected) << bytesPerPixel << " bytes a pixel";
        EXPECT_TRUE(untouched);
    }
}

// 128 passes 56, 24, 40 and 8 on: each neighbour below is set one short of, or just
// at, the value that lifts it above 128, and the other pixels pass no error on.
INSTANTIATE_TEST_SUITE_P(
    Shares, FloydSteinbergRedTest,
    ::testing::Values(
        RedCase{"right_gets_56_reaches", 2, 1, {128, 73}, {0, 255}},
        RedCase{"right_gets_56_short", 2, 1, {128, 72}, {0, 0}},
        RedCase{"below_left_gets_24_reaches", 2, 2, {0, 128, 105, 0}, {0, 0, 255, 0}},
        RedCase{"below_left_gets_24_short", 2, 2, {0, 128, 104, 0}, {0, 0, 0, 0}},
        RedCase{"below_gets_40_reaches", 1, 2, {128, 89}, {0, 255}},
        RedCase{"below_gets_40_short", 1, 2, {128, 88}, {0, 0}},
        // (1,0) ends at 255 and (0,1) at 255, so neither passes anything to (1,1).
        RedCase{"below_right_gets_8_reaches", 2, 2, {128, 199, 215, 121}, {0, 255, 255, 255}},
        RedCase{"below_right_gets_8_short", 2, 2, {128, 199, 215, 120}, {0, 255, 255, 0}}));

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, FloydSteinbergRedTest,
    ::testing::Values(
        // 248 -> 255 leaves -7; 7 * -7 / 16 truncates to -3 (not -4), so 132 ends at 129.
        RedCase{"share_truncates_toward_zero", 2, 1, {248, 132}, {255, 255}},
        // 200 -> 255 leaves -55, -17 below: 10 - 17 stops at 0 instead of wrapping.
        RedCase{"negative_sum_stops_at_0", 1, 2, {200, 10}, {255, 0}},
        // 250 + 56 stops at 255, so the middle pixel passes no error to the third.
        RedCase{"sum_above_255_stops_at_255", 3, 1, {128, 250, 110}, {0, 255, 0}},
        // Each share is clamped as it is written: (0,1) goes 250 -> 255 (not 290) -> 237,
        // so it passes -7 to (1,1), which ends at 122 rather than 129.
        RedCase{"each_write_clamped_on_its_own", 2, 2, {128, 100, 250, 151}, {0, 255, 255, 0}},
        RedCase{"threshold_is_above_128", 2, 1, {129, 128}, {255, 0}},
        RedCase{"single_pixel_thresholded", 1, 1, {200}, {255}},
        // The scan does not alternate: row 1 also runs left to right, so the error of
        // (0,1) reaches (1,1) (and (1,1)'s would go nowhere).
        RedCase{"every_row_left_to_right", 2, 2, {0, 0, 100, 100}, {0, 0, 0, 255}}));

TEST(FloydSteinbergDither, FullChannelsComeOutUnchanged)
{
    Picture picture = test::fullChannelPicture(17, 9);
    const std::vector<std::uint8_t> before = picture.bytes();
    FloydSteinbergDither(picture.view(), false);
    EXPECT_EQ(picture.bytes(), before);
}

TEST(FloydSteinbergDither, ChannelsAreSeparateAndInByteOrder)
{
    Picture picture(2, 1);
    picture.set(0, 0, 128, 0, 200);
    picture.set(1, 0, 73, 73, 73);
    FloydSteinbergDither(picture.view(), false);
    EXPECT_EQ(picture.red(1, 0), 255);   // 73 + 56
    EXPECT_EQ(picture.green(1, 0), 0);   // 73 + 0
    EXPECT_EQ(picture.blue(1, 0), 0);    // 73 - 24 (200 -> 255 leaves -55)
}

TEST(FloydSteinbergDither, BlackAndWhiteUsesTheChannelMean)
{
    Picture picture(1, 1);
    picture.set(0, 0, 200, 100, 20); // mean 106
    FloydSteinbergDither(picture.view(), true);
    EXPECT_TRUE(picture.hasColour(0, 0, 0, 0, 0));
}

TEST(FloydSteinbergDither, BlackAndWhiteLeavesOnlyBlackAndWhite)
{
    Picture picture(31, 19);
    picture.randomise(3);
    FloydSteinbergDither(picture.view(), true);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 31; ++x) {
            ASSERT_TRUE(picture.red(x, y) == 0 || picture.red(x, y) == 255);
            ASSERT_EQ(picture.green(x, y), picture.red(x, y));
            ASSERT_EQ(picture.blue(x, y), picture.red(x, y));
        }
    EXPECT_TRUE(picture.untouchedOutsidePixels());
}

TEST(FloydSteinbergDither, UniformGreyBecomesBlackAndWhitePattern)
{
    Picture picture(16, 16);
    picture.fill(100, 100, 100);
    FloydSteinbergDither(picture.view(), false);
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(picture.green(x, y), picture.red(x, y));
            ASSERT_EQ(picture.blue(x, y), picture.red(x, y));
            white += picture.red(x, y) == 255;
        }
    EXPECT_GT(white, 0);
    EXPECT_LT(white, 256);
}

TEST(FloydSteinbergDither, SameResultAtThreeAndFourBytesAPixel)
{
    Picture three(23, 11, 3), four(23, 11, 4);
    three.randomise(11);
    four.randomise(11);
    FloydSteinbergDither(three.view(), false);
    FloydSteinbergDither(four.view(), false);
    EXPECT_TRUE(four.onlyFullChannels());
    EXPECT_TRUE(four.untouchedOutsidePixels());
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 23; ++x)
            ASSERT_TRUE(std::equal(three.pixel(x, y), three.pixel(x, y) + 3, four.pixel(x, y)));
}

} // namespace
} // namespace colour
