// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/panel_picture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace intake {
namespace {

struct PlacementCase {
    int width;
    int height;
    bool crop;
    int canvasWidth;
    int canvasHeight;
    int left, top, right, bottom;
};

std::ostream &operator<<(std::ostream &out, const PlacementCase &c)
{
    return out << c.width << "x" << c.height << (c.crop ? " crop" : " fit");
}

class PlaceOnCanvas : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceOnCanvas, GivesCanvasAndTargetRectangle)
{
    const PlacementCase &c = GetParam();
    const Placement p = placeOnCanvas(c.width, c.height, c.crop);
    EXPECT_EQ(p.canvasWidth, c.canvasWidth);
    EXPECT_EQ(p.canvasHeight, c.canvasHeight);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.right, c.right);
    EXPECT_EQ(p.bottom, c.bottom);
}

constexpr bool kCrop = true;
constexpr bool kFit = false;

INSTANTIATE_TEST_SUITE_P(
    Examples, PlaceOnCanvas,
    testing::Values(
        // Exactly twice the size: no background either way.
        PlacementCase{800, 600, kCrop, 1600, 1200, 0, 0, 1600, 1200},
        PlacementCase{800, 600, kFit, 1600, 1200, 0, 0, 1600, 1200},
        // Squares go on the portrait canvas.
        PlacementCase{1000, 1000, kCrop, 1200, 1600, -200, 0, 1400, 1600},
        PlacementCase{1000, 1000, kFit, 1200, 1600, 0, 200, 1200, 1400},
        // 5:4 is wider than tall but narrower than 4:3.
        PlacementCase{1250, 1000, kCrop, 1200, 1600, -400, 0, 1600, 1600},
        PlacementCase{1250, 1000, kFit, 1200, 1600, 0, 320, 1200, 1280},
        // Odd leftover: the extra row of background goes to the bottom.
        PlacementCase{3000, 2000, kCrop, 1600, 1200, -100, 0, 1700, 1200},
        PlacementCase{3000, 2000, kFit, 1600, 1200, 0, 66, 1600, 1133},
        // Odd overflow: -533 / 2 truncates to -266, the right side loses 267.
        PlacementCase{1920, 1080, kCrop, 1600, 1200, -266, 0, 1867, 1200},
        PlacementCase{1920, 1080, kFit, 1600, 1200, 0, 150, 1600, 1050},
        PlacementCase{1080, 1920, kCrop, 1200, 1600, 0, -266, 1200, 1867},
        PlacementCase{1080, 1920, kFit, 1200, 1600, 150, 0, 1050, 1600},
        // 1603.2 rounds to 1603; halving toward minus infinity would give -202.
        PlacementCase{1002, 1000, kCrop, 1200, 1600, -201, 0, 1402, 1600},
        // 6402 x 0.25 = 1600.5 goes to the even 1600, not 1601.
        PlacementCase{6402, 4800, kCrop, 1600, 1200, 0, 0, 1600, 1200},
        PlacementCase{1200, 1600, kCrop, 1200, 1600, 0, 0, 1200, 1600},
        PlacementCase{1200, 1600, kFit, 1200, 1600, 0, 0, 1200, 1600},
        PlacementCase{600, 800, kCrop, 1200, 1600, 0, 0, 1200, 1600},
        PlacementCase{600, 800, kFit, 1200, 1600, 0, 0, 1200, 1600},
        PlacementCase{1600, 1200, kFit, 1600, 1200, 0, 0, 1600, 1200},
        // Exactly 4:3 is landscape; just under it is portrait.
        PlacementCase{4, 3, kFit, 1600, 1200, 0, 0, 1600, 1200},
        PlacementCase{1333, 1000, kFit, 1200, 1600, 0, 350, 1200, 1250},
        PlacementCase{1334, 1000, kFit, 1600, 1200, 0, 0, 1600, 1199}));

TEST(PlaceOnCanvas, AbsurdlyWidePictureStillGivesValidRectangle)
{
    const Placement p = placeOnCanvas(64 << 20, 1, kCrop); // scaled width would pass 2^31
    EXPECT_LT(p.left, 0);
    EXPECT_GT(p.right, 1600);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.bottom, 1200);
}

TEST(PlaceOnCanvas, KeepsTheScaleItUsed)
{
    EXPECT_DOUBLE_EQ(placeOnCanvas(6402, 4800, kCrop).scale, 0.25);
    EXPECT_DOUBLE_EQ(placeOnCanvas(1002, 1000, kCrop).scale, 1.6);
    EXPECT_DOUBLE_EQ(placeOnCanvas(3000, 2000, kFit).scale, 1600.0 / 3000.0);
}

} // namespace
} // namespace intake
