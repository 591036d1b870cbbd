// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/streaming_resampler.h"

#include "picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace intake {
namespace {

using test::Bgr;
using test::pixelAt;

// One axis: the source length, the length it is scaled to, the target's offset on the canvas and
// the canvas length; firstTarget is the index of the first target pixel that lands on the canvas,
// and taps run from there.
struct TapCase {
    const char *name;
    int sourceSize;
    int targetSize;
    int offset;
    int canvasSize;
    int firstTarget;
    // Per visible target: first source pixel and weights.
    std::vector<std::pair<int, std::vector<float>>> taps;

    friend std::ostream &operator<<(std::ostream &out, const TapCase &c) { return out << c.name; }
};

class AxisTapsTable : public testing::TestWithParam<TapCase> {};

TEST_P(AxisTapsTable, GivesSourcePixelsAndWeights)
{
    const TapCase &c = GetParam();
    const auto taps = StreamingResampler::makeAxisTaps(c.sourceSize, c.targetSize, c.offset, c.canvasSize);
    EXPECT_EQ(taps.firstTarget, c.firstTarget);
    ASSERT_EQ(taps.targetCount(), int(c.taps.size()));
    // Weights are kept in one flat array: target i's tapCount[i] weights start at weightOffset[i].
    for (int i = 0; i < taps.targetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taps.firstSource[i], c.taps[i].first);
        ASSERT_EQ(taps.tapCount[i], int(c.taps[i].second.size()));
        for (int k = 0; k < taps.tapCount[i]; ++k)
            EXPECT_FLOAT_EQ(taps.weights[taps.weightOffset[i] + k], c.taps[i].second[k]);
    }
}

// ThreeOntoTwoByArea traced: target 0 covers source [0, 1.5), so pixel 0 weighs 1 / 1.5 = 2/3 and
// pixel 1 weighs 0.5 / 1.5 = 1/3. ClippedOnTheLeft: offset −2 puts targets 0 and 1 off the canvas,
// so the first target kept is 2. ClippedOnTheRight: 4 onto 2 at offset 1 lands only target 0, at
// canvas 1.
INSTANTIATE_TEST_SUITE_P(
    Kernels, AxisTapsTable,
    testing::Values(
        TapCase{"SameSizeCopies", 3, 3, 0, 3, 0, {{0, {1}}, {1, {1}}, {2, {1}}}},
        // Each target covers one and a half source pixels.
        TapCase{"ThreeOntoTwoByArea", 3, 2, 0, 2, 0, {{0, {2.f / 3, 1.f / 3}}, {1, {1.f / 3, 2.f / 3}}}},
        TapCase{"HalvingAveragesPairs", 4, 2, 0, 2, 0, {{0, {0.5f, 0.5f}}, {2, {0.5f, 0.5f}}}},
        // Centres at -0.25, 0.25, 0.75 and 1.25: edges repeat.
        TapCase{"DoublingInterpolates", 2, 4, 0, 4, 0, {{0, {1}}, {0, {0.75f, 0.25f}}, {0, {0.25f, 0.75f}}, {1, {1}}}},
        TapCase{"ClippedOnTheLeft", 4, 4, -2, 4, 2, {{2, {1}}, {3, {1}}}},
        TapCase{"ClippedOnTheRight", 4, 2, 1, 2, 0, {{0, {0.5f, 0.5f}}}},
        TapCase{"WhollyOutside", 4, 4, 4, 4, 0, {}}),
    testing::PrintToStringParamName());

// The mean over each canvas pixel's area of the source, worked out in two dimensions
// at once; a different route to what the streaming resampler should give when reducing.
colour::Image referenceReduction(const QImage &source, const Placement &p)
{
    // Canvas pixels outside the target rectangle stay black, as they do in the streamed canvas it
    // is compared against.
    colour::Image canvas(p.canvasWidth, p.canvasHeight);
    canvas.fill(0, 0, 0);
    const double nw = p.right - p.left, nh = p.bottom - p.top;
    // Source pixels per canvas pixel on each axis; for 37 onto 16, stepX = 2.3125, so canvas
    // column 0 takes source columns 0 and 1 at weight 1 and column 2 at 0.3125.
    const double stepX = source.width() / nw, stepY = source.height() / nh;
    // Only pixels inside both the canvas and the target rectangle are worked out, which is how
    // clipping on every side is handled.
    for (int cy = std::max(0, p.top); cy < std::min(p.canvasHeight, p.bottom); ++cy) {
        const double y0 = (cy - p.top) * stepY, y1 = y0 + stepY;
        for (int cx = std::max(0, p.left); cx < std::min(p.canvasWidth, p.right); ++cx) {
            const double x0 = (cx - p.left) * stepX, x1 = x0 + stepX;
            double sum[3] = {0, 0, 0};
            // cy is at least top here, so y0 is never negative and int() truncation acts as floor.
            for (int sy = int(y0); sy < std::min(double(source.height()), std::ceil(y1)); ++sy) {
                const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                for (int sx = int(x0); sx < std::min(double(source.width()), std::ceil(x1)); ++sx) {
                    const double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
                    const Bgr s = pixelAt(source, sx, sy);
                    sum[0] += w * s.blue;
                    sum[1] += w * s.green;
                    sum[2] += w * s.red;
                }
            }
            std::uint8_t *out = canvas.row(cy) + cx * 4;
            for (int c = 0; c < 3; ++c)
                out[c] = std::uint8_t(std::lround(sum[c] / (stepX * stepY)));
            // Alpha is set opaque here, and the comparison includes it.
            out[3] = 0xFF;
        }
    }
    return canvas;
}

colour::Image streamed(const QImage &source, const Placement &p)
{
    colour::Image canvas(p.canvasWidth, p.canvasHeight);
    canvas.fill(0, 0, 0);
    // The resampler writes into canvas as rows arrive; every source row is passed, in order,
    // including rows it does not need.
    StreamingResampler resampler(source.width(), source.height(), p, canvas);
    for (int y = 0; y < source.height(); ++y)
        resampler.addRow(y, source.constScanLine(y));
    return canvas;
}

struct ReductionCase {
    const char *name;
    int width, height;
    // Placement fields in order: canvas width and height, then left, top, right, bottom of the
    // target, then scale.
    Placement placement;

    friend std::ostream &operator<<(std::ostream &out, const ReductionCase &c) { return out << c.name; }
};

class AreaReduction : public testing::TestWithParam<ReductionCase> {};

TEST_P(AreaReduction, MatchesTwoDimensionalAreaMean)
{
    const ReductionCase &c = GetParam();
    const QImage source = test::noisePicture(c.width, c.height, 7);
    const colour::Image got = streamed(source, c.placement);
    const colour::Image want = referenceReduction(source, c.placement);
    int worst = 0;
    // All four channels are checked, alpha included.
    for (int i = 0; i < got.width() * got.height() * 4; ++i)
        worst = std::max(worst, std::abs(int(got.data()[i]) - int(want.data()[i])));
    EXPECT_LE(worst, 1); // float sums against double: an exact .5 may round either way
}

// CutOnAllSides draws 50 × 41 into [−3, 14) × [−2, 13), a 17 × 15 target overhanging the 12 × 10
// canvas on each side; BigReduction squeezes 50 source columns into each canvas column.
INSTANTIATE_TEST_SUITE_P(
    Sizes, AreaReduction,
    testing::Values(
        // Fractional boxes on both axes, target inside the canvas.
        ReductionCase{"FractionalBoxesInside", 37, 29, {20, 20, 3, 4, 16, 16, 0}},
        // Cut on all sides, as crop does.
        ReductionCase{"CutOnAllSides", 50, 41, {12, 10, -3, -2, 14, 13, 0}},
        // One axis kept, the other reduced.
        ReductionCase{"OneAxisKept", 23, 10, {12, 10, 0, 0, 12, 10, 0}},
        // A big reduction keeps many source rows open per canvas row.
        ReductionCase{"BigReduction", 300, 200, {8, 6, 1, 1, 7, 5, 0}}),
    testing::PrintToStringParamName());

TEST(StreamingResampler, SameSizeCopiesPixelsAndClips)
{
    const QImage source = test::noisePicture(9, 7, 3);
    // Scale 1 with left −2 and top −1: canvas (x, y) shows source (x + 2, y + 1), and the last
    // source column and row fall off the right and bottom.
    const Placement p{6, 5, -2, -1, 7, 6, 1.0};
    const colour::Image canvas = streamed(source, p);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(pixelAt(canvas, x, y), pixelAt(source, x + 2, y + 1)) << x << "," << y;
}

TEST(StreamingResampler, EnlargingKeepsFlatColourAndBlendsEdges)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(0, 0, 0));
    source.setPixel(1, 0, qRgb(200, 100, 40));
    // Doubling 2 × 1 to 4 × 2: canvas x = 1 sits at source 0.75, so 0.75 × black + 0.25 × (40,
    // 100, 200) in BGR gives (10, 25, 50); x = 2 sits at 0.75 of the way the other way and gives
    // (30, 75, 150).
    const Placement p{4, 2, 0, 0, 4, 2, 2.0};
    const colour::Image canvas = streamed(source, p);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(pixelAt(canvas, 0, y), (Bgr{0, 0, 0}));
        EXPECT_EQ(pixelAt(canvas, 1, y), (Bgr{10, 25, 50}));
        EXPECT_EQ(pixelAt(canvas, 2, y), (Bgr{30, 75, 150}));
        EXPECT_EQ(pixelAt(canvas, 3, y), (Bgr{40, 100, 200}));
    }
}

TEST(StreamingResampler, AsksOnlyForRowsAndColumnsThatLand)
{
    colour::Image canvas(10, 10);
    // 20 x 40 drawn at 10 x 20 from row -5: rows 10..29 of the source are seen.
    StreamingResampler resampler(20, 40, Placement{10, 10, 0, -5, 10, 15, 0.5}, canvas);
    // Canvas row 0 maps to source (0 + 5) / 0.5 = 10 and row 10 to 30; the end values are one past
    // the last needed.
    EXPECT_EQ(resampler.firstNeededRow(), 10);
    EXPECT_EQ(resampler.endNeededRow(), 30);
    // The target spans the canvas width exactly, so all 20 source columns are needed.
    EXPECT_EQ(resampler.firstNeededColumn(), 0);
    EXPECT_EQ(resampler.endNeededColumn(), 20);
}

} // namespace
} // namespace intake
