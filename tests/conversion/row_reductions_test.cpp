// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas_fixtures.h"
#include "conversion/pipeline.h"
#include "conversion/row_reductions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace conversion {
namespace {

using namespace conversion::testing;

// Smooth ramps with grain, so that every reduction has error to carry and thresholds
// to cross.
colour::Image photoLikeCanvas(int width, int height)
{
    // The fixed seed 9 makes the grain, and so every expected frame, the same on each run. Grain
    // of up to ±12 is clamped to 0..255.
    colour::Image canvas(width, height);
    std::mt19937 engine(9);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each call draws fresh grain, so the three channels of a pixel get independent noise.
            const auto ramp = [&](int v) { return std::uint8_t(std::clamp(v + grain(engine), 0, 255)); };
            setPixel(canvas, x, y, {ramp(x * 255 / width), ramp(y * 255 / height), ramp((x + y) % 256)});
        }
    return canvas;
}

struct ReductionCase {
    const char *name;
    Reductions reductions;
    bool blackAndWhite;
    bool landscape;
};

// gtest prints this name in failure messages instead of the raw bytes of the struct.
void PrintTo(const ReductionCase &c, std::ostream *os)
{
    *os << c.name;
}

class RowByRow : public ::testing::TestWithParam<ReductionCase> {};

// The canvas reduced in uneven batches of rows, as a loader hands them over, then
// converted as already reduced, gives the frame, listing and upright picture of a
// conversion that reduces the finished canvas.
TEST_P(RowByRow, GivesTheFrameOfTheWholeCanvas)
{
    const ReductionCase &c = GetParam();
    ConversionOptions options;
    options.reductions = c.reductions;
    options.blackAndWhite = c.blackAndWhite;
    options.listing = true;
    // Reducing row by row is tried only for options that RowReductions reports it can fully cover.
    ASSERT_TRUE(RowReductions::coverAll(options));
    const colour::Image canvas = c.landscape ? photoLikeCanvas(kUprightHeight, kUprightWidth)
                                             : photoLikeCanvas(kUprightWidth, kUprightHeight);

    RecordingObserver wholeObserver;
    FrameBuffer wholeData;
    // Both runs use generators seeded with 4, so a random reduction makes the same draws in each.
    colour::ThresholdRandom wholeRandom(4);
    const ConversionResult whole =
        convertCanvas(canvas, Entry::Named, options, wholeData, wholeObserver, wholeRandom);

    colour::Image reduced = canvas;
    colour::ThresholdRandom rowRandom(4);
    RowReductions rows(options, rowRandom);
    // The batches include an empty first batch, single rows and a repeated end of 16. The test
    // expects a repeated end to add no work and to leave the result unchanged.
    for (int end : {0, 1, 2, 16, 16, 17, 250, 999})
        rows.reduceRowsBefore(reduced.view(), end);
    // The final call reaches the full height, so no row is left unreduced.
    rows.reduceRowsBefore(reduced.view(), reduced.height());
    RecordingObserver rowObserver;
    FrameBuffer rowData;
    // CanvasReductions::Done tells the conversion that the canvas is already reduced, so it must
    // not reduce it a second time. Otherwise the frame would differ from the single reduction of
    // the whole-canvas run.
    const ConversionResult byRows = convertCanvas(std::move(reduced), Entry::Named, options, rowData, rowObserver,
                                                  rowRandom, CanvasReductions::Done);

    EXPECT_TRUE(rowData == wholeData);
    EXPECT_EQ(byRows.listing, whole.listing);
    // Four bytes per pixel: the whole upright picture is compared byte for byte.
    EXPECT_TRUE(std::equal(byRows.upright.data(),
                           byRows.upright.data() + std::size_t(kUprightWidth) * kUprightHeight * 4,
                           whole.upright.data()));
    // The reported statuses and progress also match, so skipping the reduction step does not
    // change what the observer sees.
    EXPECT_EQ(rowObserver.statuses, wholeObserver.statuses);
    EXPECT_EQ(rowObserver.progress, wholeObserver.progress);
}

INSTANTIATE_TEST_SUITE_P(
    Reductions, RowByRow,
    ::testing::Values(ReductionCase{"twelve_neighbour", {false, true, false, false}, false, true},
                      ReductionCase{"twelve_neighbour_bw_portrait", {false, true, false, false}, true, false},
                      ReductionCase{"all_three", {false, true, true, true}, false, true},
                      ReductionCase{"ordered", {false, false, true, false}, false, false},
                      ReductionCase{"random", {false, false, false, true}, false, true},
                      ReductionCase{"none", {false, false, false, false}, false, true}),
    [](const ::testing::TestParamInfo<ReductionCase> &param) { return std::string(param.param.name); });

// Default options are covered. Turning on Floyd-Steinberg, or switching to Panel mode, means the
// options are no longer covered.
TEST(RowReductions, CoverOnlyTheExactModeWithoutFloydSteinberg)
{
    ConversionOptions options;
    EXPECT_TRUE(RowReductions::coverAll(options));
    options.reductions.floydSteinberg = true;
    EXPECT_FALSE(RowReductions::coverAll(options));
    options.reductions.floydSteinberg = false;
    options.colour.mode = ColourMode::Panel;
    EXPECT_FALSE(RowReductions::coverAll(options));
}

} // namespace
} // namespace conversion
