// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour/riemersma_dither.h"
#include "colour/riemersma_paths.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace colour {
namespace {

using test::Picture;

// The diffusion as plainly as it can be written: every entry of the kernel is
// scattered in table order into two float rows, sums and products in double. The
// routine under test is arranged very differently for speed and must agree with this
// to the bit.
void slowRiemersma(PixelView picture, bool blackAndWhite)
{
    if (picture.empty())
        return;
    const int w = picture.width;
    const int h = picture.height;
    std::vector<TError> current(static_cast<std::size_t>(w)), next(static_cast<std::size_t>(w));
    const auto adjust = [](int channel, float error) {
        return std::uint8_t(std::clamp(std::nearbyint(double(channel) + double(error)), 0.0, 255.0));
    };
    const auto add = [](float &slot, double error, float weight) {
        slot = float(double(slot) + error * double(weight));
    };
    for (int y = 0; y < h; ++y) {
        const bool even = y % 2 == 0;
        for (int step = 0; step < w; ++step) {
            const int x = even ? step : w - 1 - step;
            std::uint8_t *p = picture.row(y) + x * picture.bytesPerPixel;
            const TError waiting = current[std::size_t(x)];
            const Rgb adjusted{adjust(p[2], waiting.R), adjust(p[1], waiting.G),
                               adjust(p[0], waiting.B)};
            const Rgb out = blackAndWhite ? QuantiseMono(adjusted) : QuantiseChannels(adjusted);
            p[2] = out.red;
            p[1] = out.green;
            p[0] = out.blue;
            const double eR = float(int(adjusted.red) - int(out.red));
            const double eG = float(int(adjusted.green) - int(out.green));
            const double eB = float(int(adjusted.blue) - int(out.blue));
            for (const KernelEntry &k : ErrorKernel) {
                const int c = even ? x + k.dx : x - k.dx;
                if (c < 0 || c >= w || y + k.dy < 0 || y + k.dy >= h || k.dy < 0)
                    continue;
                TError &slot = k.dy == 0 ? current[std::size_t(c)] : next[std::size_t(c)];
                add(slot.R, eR, k.weight);
                add(slot.G, eG, k.weight);
                add(slot.B, eB, k.weight);
            }
            current[std::size_t(x)] = {};
        }
        if (y < h - 1) {
            current = next;
            std::fill(next.begin(), next.end(), TError{});
        }
    }
}

// Smooth ramps with a little grain: long runs of similar error, unlike pure noise.
void fillPhotoLike(Picture &picture, std::uint32_t seed)
{
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 28) - 8;
            const auto ramp = [&](int v) { return std::clamp(v + grain, 0, 255); };
            picture.set(x, y, ramp(x * 255 / std::max(1, picture.width() - 1)),
                        ramp(y * 255 / std::max(1, picture.height() - 1)),
                        ramp(128 + int(100 * std::sin(0.1 * (x + 2 * y)))));
        }
}

struct ReferenceCase {
    int width;
    int height;
    int bytesPerPixel;
    bool blackAndWhite;
    bool photoLike;
    std::uint32_t seed;
};

void PrintTo(const ReferenceCase &c, std::ostream *os)
{
    *os << c.width << "x" << c.height << "@" << c.bytesPerPixel << (c.blackAndWhite ? " bw" : "")
        << (c.photoLike ? " photo" : " noise") << " seed " << c.seed;
}

class RiemersmaReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

// The routine as the pipeline calls it, and each build of its loops on its own.
struct Path {
    const char *name;
    void (*dither)(PixelView, bool);
};

std::vector<Path> pathsOnThisMachine()
{
    std::vector<Path> paths{{"RiemersmaDither", RiemersmaDither},
                            {"portable", detail::riemersmaDitherPortable}};
#if PALIMAR_RIEMERSMA_FUSED
    if (detail::riemersmaFusedAvailable())
        paths.push_back({"fused", detail::riemersmaDitherFused});
#endif
    return paths;
}

TEST_P(RiemersmaReferenceTest, MatchesPlainDiffusionExactly)
{
    const ReferenceCase &c = GetParam();
    Picture original(c.width, c.height, c.bytesPerPixel);
    if (c.photoLike)
        fillPhotoLike(original, c.seed);
    else
        original.randomise(c.seed);
    Picture slow = original;
    slowRiemersma(slow.view(), c.blackAndWhite);
    for (const Path &path : pathsOnThisMachine()) {
        Picture fast = original;
        path.dither(fast.view(), c.blackAndWhite);
        // Includes the fourth bytes and the row padding.
        ASSERT_EQ(fast.bytes(), slow.bytes()) << path.name;
        EXPECT_TRUE(fast.onlyFullChannels()) << path.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, RiemersmaReferenceTest,
    ::testing::Values(ReferenceCase{37, 23, 4, false, false, 1}, ReferenceCase{64, 5, 4, false, false, 2},
                      ReferenceCase{37, 23, 3, false, false, 3}, ReferenceCase{64, 5, 3, true, false, 4},
                      ReferenceCase{37, 23, 4, true, false, 5}, ReferenceCase{1, 9, 4, false, false, 6},
                      ReferenceCase{9, 1, 4, false, false, 7}, ReferenceCase{2, 2, 4, false, false, 8},
                      ReferenceCase{3, 4, 3, false, false, 9}, ReferenceCase{5, 3, 4, false, false, 10},
                      ReferenceCase{211, 157, 4, false, true, 11},
                      ReferenceCase{160, 120, 4, true, true, 12},
                      ReferenceCase{300, 41, 3, false, true, 13}));

// A picture whose rows arrive a few at a time: scanning each batch as it comes must
// give the pixels of one scan over the finished picture, whatever the batches (single
// rows, odd sizes that cross the serpentine's turns, the last two rows apart, repeats
// of a row already scanned).
struct BatchCase {
    int width;
    int height;
    int bytesPerPixel;
    bool blackAndWhite;
    std::vector<int> ends; // rows scanned up to, in turn; the height is added last
};

void PrintTo(const BatchCase &c, std::ostream *os)
{
    *os << c.width << "x" << c.height << "@" << c.bytesPerPixel << (c.blackAndWhite ? " bw" : "");
}

class RiemersmaScanTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(RiemersmaScanTest, RowsInBatchesMatchTheWholePicture)
{
    const BatchCase &c = GetParam();
    Picture original(c.width, c.height, c.bytesPerPixel);
    fillPhotoLike(original, 21);
    Picture whole = original;
    RiemersmaDither(whole.view(), c.blackAndWhite);

    Picture batched = original;
    RiemersmaScan scan(batched.view(), c.blackAndWhite);
    for (int end : c.ends) {
        scan.scanRowsBefore(end);
        EXPECT_EQ(scan.nextRow(), std::max(end, scan.nextRow()));
        // Rows not reached yet are untouched.
        for (int y = scan.nextRow(); y < c.height; ++y)
            ASSERT_TRUE(std::equal(batched.pixel(0, y), batched.pixel(0, y) + c.width * c.bytesPerPixel,
                                   original.pixel(0, y)))
                << "row " << y << " after scanning to " << end;
    }
    scan.scanRowsBefore(c.height);
    EXPECT_EQ(batched.bytes(), whole.bytes());
}

INSTANTIATE_TEST_SUITE_P(
    Batches, RiemersmaScanTest,
    ::testing::Values(BatchCase{37, 23, 4, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
                      BatchCase{37, 23, 3, false, {5, 5, 3, 16, 21}},
                      BatchCase{64, 40, 4, true, {0, 7, 13, 38, 39}},
                      BatchCase{300, 41, 3, true, {40}},
                      BatchCase{9, 2, 4, false, {1}},
                      BatchCase{160, 120, 4, false, {16, 32, 48, 64, 80, 96, 112}}));

using test::RedCase;

class RiemersmaRedTest : public ::testing::TestWithParam<RedCase> {};

TEST_P(RiemersmaRedTest, GivesHandWorkedResult)
{
    for (const int bytesPerPixel : {3, 4}) {
        bool untouched = false;
        const std::vector<int> reds = test::redsAfter(
            GetParam(), bytesPerPixel, [](PixelView view) { RiemersmaDither(view, false); },
            untouched);
        EXPECT_EQ(reds, GetParam().expected) << bytesPerPixel << " bytes a pixel";
        EXPECT_TRUE(untouched);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RiemersmaRedTest,
    ::testing::Values(
        RedCase{"118_becomes_0", 1, 1, {118}, {0}},
        RedCase{"119_becomes_255", 1, 1, {119}, {255}},
        // 118 passes on +29.5: 89 -> 118.5 -> 118 (even), 90 -> 119.5 -> 120.
        RedCase{"118_passes_plus_quarter_short", 2, 1, {118, 89}, {0, 0}},
        RedCase{"118_passes_plus_quarter_reaches", 2, 1, {118, 90}, {0, 255}},
        // 119 passes on -136 * 0.25 = -34.
        RedCase{"119_passes_minus_34_stays", 2, 1, {119, 153}, {255, 255}},
        RedCase{"119_passes_minus_34_drops", 2, 1, {119, 152}, {255, 0}},
        // 6 passes 1.5 and 0.3 on: 99 + 1.5 = 100.5 rounds to 100, which passes 25
        // more, so the third pixel reaches 118.3 -> 0 (101 would have lifted it to 119).
        RedCase{"100.5_rounds_to_100", 3, 1, {6, 99, 93}, {0, 0, 0}},
        // 2 passes 0.5 and 0.1 on: 101.5 rounds to 102, which passes 25.5, so the
        // third pixel reaches 118.6 -> 255 (101 would have left it at 118.35).
        RedCase{"101.5_rounds_to_102", 3, 1, {2, 101, 93}, {0, 0, 255}},
        // The pixel two ahead gets 0.05: 118 * 0.05 = 5.9 lifts 113 to 118.9 -> 119.
        // The middle pixel reaches 255.5, which stops at 255 and passes nothing on.
        RedCase{"two_ahead_gets_0.05_reaches", 3, 1, {118, 226, 113}, {0, 255, 255}},
        RedCase{"two_ahead_gets_0.05_short", 3, 1, {118, 226, 112}, {0, 255, 0}},
        // Row 1 runs right to left: (2,1) gives 29.5 to (1,1), which reaches 119.5 ->
        // 120 and passes -33.75 on to (0,1).
        RedCase{"odd_row_runs_right_to_left", 3, 2, {0, 0, 0, 0, 90, 118}, {0, 0, 0, 0, 255, 0}},
        // One column: 100 passes 0.2 + 0.03 = 23 down when two rows remain below it,
        // lifting 96 to 119, which then passes -136 * 0.2 = -27.2 only.
        RedCase{"column_gets_0.23_then_0.2_reaches", 1, 3, {100, 96, 146}, {0, 255, 255}},
        RedCase{"column_gets_0.23_then_0.2_short", 1, 3, {100, 96, 145}, {0, 255, 0}},
        // With one row below only 0.2 arrives: 96 + 20 stays under 119.
        RedCase{"column_last_two_rows_drop_0.03", 1, 2, {100, 96}, {0, 0}},
        // Below-left in scan order (0.25): row 0 runs right, so (1,0) feeds (0,1)
        // 29.5, and (1,1), first on the leftward row 1, adds 6 more: 90 + 35.5 -> 126.
        RedCase{"below_left_gets_0.25", 2, 2, {0, 118, 90, 0}, {0, 0, 255, 0}}));

TEST(RiemersmaDither, FullChannelsComeOutUnchanged)
{
    Picture picture = test::fullChannelPicture(13, 7);
    const std::vector<std::uint8_t> before = picture.bytes();
    RiemersmaDither(picture.view(), false);
    EXPECT_EQ(picture.bytes(), before);
}

TEST(RiemersmaDither, BlackAndWhiteTurnsPureRedBlack)
{
    Picture picture(1, 1);
    picture.set(0, 0, 255, 0, 0); // mean 85
    RiemersmaDither(picture.view(), true);
    EXPECT_TRUE(picture.hasColour(0, 0, 0, 0, 0));
}

TEST(RiemersmaDither, EmptyPictureIsLeftAlone)
{
    Picture picture(4, 2);
    picture.randomise(5);
    const std::vector<std::uint8_t> before = picture.bytes();
    for (PixelView view : {PixelView{}, PixelView{picture.view().pixels, 0, 2, 16, 4},
                           PixelView{picture.view().pixels, 4, 0, 16, 4}}) {
        RiemersmaDither(view, false);
        RiemersmaDither(view, true);
    }
    EXPECT_EQ(picture.bytes(), before);
}

struct QuantiseCase {
    Rgb adjusted;
    Rgb channels;
    Rgb mono;
};

TEST(Quantise, ThresholdsAndMean)
{
    const std::vector<QuantiseCase> cases{
        {{118, 119, 0}, {0, 255, 0}, {0, 0, 0}},
        {{255, 0, 0}, {255, 0, 0}, {0, 0, 0}},           // mean 85
        {{129, 129, 129}, {255, 255, 255}, {255, 255, 255}},
        {{128, 128, 130}, {255, 255, 255}, {0, 0, 0}},   // mean 128 is not above 128
        {{255, 255, 0}, {255, 255, 0}, {255, 255, 255}}, // mean 170
    };
    for (const QuantiseCase &c : cases) {
        const Rgb channels = QuantiseChannels(c.adjusted);
        const Rgb mono = QuantiseMono(c.adjusted);
        EXPECT_EQ(channels.red, c.channels.red);
        EXPECT_EQ(channels.green, c.channels.green);
        EXPECT_EQ(channels.blue, c.channels.blue);
        EXPECT_EQ(mono.red, c.mono.red);
        EXPECT_EQ(mono.green, c.mono.green);
        EXPECT_EQ(mono.blue, c.mono.blue);
    }
}

} // namespace
} // namespace colour
