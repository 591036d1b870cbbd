// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour/rotate_quarter_turn.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace colour {
namespace {

using test::Picture;

// Each pixel of the source gets a colour that names its position.
void paintPositions(Picture &picture)
{
    // Red holds the low byte of x and green the low byte of y. Blue packs the high bits of x into
    // its upper nibble and those of y into its lower nibble. For example, (1599, 1199) gives red
    // 63, green 175 and blue (6 << 4) | 4 = 100, so every position up to 4095 wide and high has
    // its own colour.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.set(x, y, x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8));
}

bool samePixel(const Image &target, int tx, int ty, Picture &source, int sx, int sy)
{
    // Only the three colour bytes are compared; the fourth byte is checked separately where a test
    // needs it.
    return std::memcmp(target.row(ty) + tx * Image::kBytesPerPixel, source.pixel(sx, sy), 3) == 0;
}

// A clockwise quarter turn sends source (x, y) to target (height − 1 − y, x), so the 1600 × 1200
// source becomes 1200 × 1600. Source (0, 0) lands at target (1199, 0), the top-right corner.
TEST(RotateQuarterTurn, PanelCanvasCornersMoveClockwise)
{
    Picture source(1600, 1200);
    paintPositions(source);
    Image target;
    RotateQuarterTurn(source.view(), target);
    ASSERT_EQ(target.width(), 1200);
    ASSERT_EQ(target.height(), 1600);
    EXPECT_TRUE(samePixel(target, 1199, 0, source, 0, 0));
    EXPECT_TRUE(samePixel(target, 1199, 1599, source, 1599, 0));
    EXPECT_TRUE(samePixel(target, 0, 0, source, 0, 1199));
    EXPECT_TRUE(samePixel(target, 0, 1599, source, 1599, 1199));
    // Every pixel, with the fourth byte carried along.
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            ASSERT_EQ(std::memcmp(target.row(x) + (1199 - y) * 4, source.pixel(x, y), 4), 0)
                << "source pixel (" << x << ", " << y << ")";
}

TEST(RotateQuarterTurn, SmallPictureFully)
{
    // Source 3 x 2:  a b c      target 2 x 3:  d a
    //                d e f                     e b
    //                                          f c
    for (const int bytesPerPixel : {3, 4}) {
        Picture source(3, 2, bytesPerPixel);
        const char *names = "abcdef";
        for (int i = 0; i < 6; ++i)
            source.set(i % 3, i / 3, names[i], 10 + i, 20 + i);
        // The target starts at 7 × 7 so that the test shows RotateQuarterTurn sets the size
        // itself.
        Image target(7, 7); // wrong size on purpose: the routine sets it
        RotateQuarterTurn(source.view(), target);
        ASSERT_EQ(target.width(), 2);
        ASSERT_EQ(target.height(), 3);
        const char *expected[3] = {"da", "eb", "fc"};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x) {
                const std::uint8_t *p = target.row(y) + x * Image::kBytesPerPixel;
                EXPECT_EQ(char(p[2]), expected[y][x]) << "target (" << x << ", " << y << ")";
                const int i = int(std::strchr(names, expected[y][x]) - names);
                EXPECT_EQ(p[1], 10 + i);
                EXPECT_EQ(p[0], 20 + i);
                // A 4-byte source carries its fourth byte through unchanged. With a 3-byte source,
                // the target's fourth byte comes out as 0xFF.
                EXPECT_EQ(p[3], bytesPerPixel == 4 ? Picture::kFourthByte : 0xFF);
            }
    }
}

struct TurnCase {
    int width;
    int height;
    int bytesPerPixel;
};

void PrintTo(const TurnCase &c, std::ostream *os)
{
    *os << c.width << "x" << c.height << "@" << c.bytesPerPixel;
}

class RotateQuarterTurnSizes : public ::testing::TestWithParam<TurnCase> {};

// Sizes on both sides of the 4 x 4 blocks and the tiles, where whole blocks end and
// the remaining columns and rows are turned one by one; from a megapixel on, the rows
// are shared between two threads where there are two cores.
TEST_P(RotateQuarterTurnSizes, EveryPixelLandsClockwise)
{
    const TurnCase &c = GetParam();
    Picture source(c.width, c.height, c.bytesPerPixel);
    paintPositions(source);
    Image target;
    RotateQuarterTurn(source.view(), target);
    ASSERT_EQ(target.width(), c.height);
    ASSERT_EQ(target.height(), c.width);
    const std::uint8_t fourth = c.bytesPerPixel == 4 ? Picture::kFourthByte : 0xFF;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // p points at the target pixel that source (x, y) should land on, so the check below
            // can look at its fourth byte.
            const std::uint8_t *p = target.row(x) + (c.height - 1 - y) * Image::kBytesPerPixel;
            ASSERT_TRUE(samePixel(target, c.height - 1 - y, x, source, x, y)) << x << "," << y;
            ASSERT_EQ(p[3], fourth) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RotateQuarterTurnSizes,
                         ::testing::Values(TurnCase{1, 1, 4}, TurnCase{4, 4, 4}, TurnCase{3, 5, 4},
                                           TurnCase{5, 3, 4}, TurnCase{8, 9, 4}, TurnCase{9, 8, 4},
                                           TurnCase{31, 36, 4}, TurnCase{36, 33, 4},
                                           TurnCase{67, 65, 4}, TurnCase{4, 4, 3},
                                           TurnCase{9, 8, 3}, TurnCase{36, 33, 3},
                                           TurnCase{1024, 1024, 4}, TurnCase{1601, 1203, 4},
                                           TurnCase{1203, 1601, 3}, TurnCase{2050, 515, 4}));

TEST(RotateQuarterTurn, ReusesTargetOfTheRightSize)
{
    Picture source(70, 45);
    paintPositions(source);
    // The target is already 45 × 70, the turned size of the 70 × 45 source. Because the storage
    // pointer stays the same, no reallocation took place, and the 1, 2, 3 fill shows that every
    // pixel was overwritten.
    Image target(45, 70);
    target.fill(1, 2, 3);
    const std::uint8_t *storage = target.data();
    RotateQuarterTurn(source.view(), target);
    EXPECT_EQ(target.data(), storage);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_TRUE(samePixel(target, 44 - y, x, source, x, y));
}

TEST(RotateQuarterTurn, EmptySourceGivesEmptyTarget)
{
    Image target(4, 4);
    // A default PixelView is empty, and the non-empty 4 × 4 target must be cut down to 0 × 0.
    RotateQuarterTurn(PixelView{}, target);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(target.width(), 0);
    EXPECT_EQ(target.height(), 0);
}

TEST(RotateQuarterTurn, SourceIsNotChanged)
{
    Picture source(33, 17);
    paintPositions(source);
    // The source bytes are copied before the turn so the test can confirm the routine only reads
    // its input.
    const std::vector<std::uint8_t> before = source.bytes();
    Image target;
    RotateQuarterTurn(source.view(), target);
    EXPECT_EQ(source.bytes(), before);
}

} // namespace
} // namespace colour
