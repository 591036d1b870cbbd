// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas_fixtures.h"
#include "conversion/pipeline.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace conversion {
namespace {

using namespace conversion::testing;

// A landscape canvas of smooth colour ramps: every ink has work to do.
colour::Image rampCanvas()
{
    // Width and height are swapped from the upright picture, so the canvas is landscape. Red rises
    // along x, green along y, and blue cycles with (x + y) % 256, so every hue region is reached.
    colour::Image canvas(kUprightHeight, kUprightWidth);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            setPixel(canvas, x, y,
                     {std::uint8_t(x * 255 / canvas.width()), std::uint8_t(y * 255 / canvas.height()),
                      std::uint8_t((x + y) % 256)});
    return canvas;
}

// Each call uses a generator seeded with 1, so repeated calls with equal options give equal
// frames. The ConversionResult is copied out only when the caller passes a place for it.
FrameBuffer convertFrame(const ConversionOptions &options, Entry entry = Entry::Named,
                         ConversionResult *result = nullptr)
{
    FrameBuffer data;
    RecordingObserver observer;
    colour::ThresholdRandom random(1);
    ConversionResult run = convertCanvas(rampCanvas(), entry, options, data, observer, random);
    if (result)
        *result = std::move(run);
    return data;
}

TEST(ColourMode, IsExactUnlessAskedFor)
{
    EXPECT_EQ(ConversionOptions{}.colour.mode, ColourMode::Exact);
}

// reductions lists, in order, Floyd-Steinberg, twelve-neighbour, ordered and random, as the test
// further down shows by which method each setting picks.
struct ModeCase {
    std::string name;
    Reductions reductions;
    bool blackAndWhite;
};

std::string caseName(const ::testing::TestParamInfo<ModeCase> &info)
{
    return info.param.name;
}

class PanelMode : public ::testing::TestWithParam<ModeCase> {};

// Codes 0, 1, 2, 3, 5 and 6 only (0 and 1 in black and white) in both halves, and the
// frame's second half of the buffer stays zero as in the exact mode.
TEST_P(PanelMode, SendsOnlyTheInksCodes)
{
    ConversionOptions options;
    options.reductions = GetParam().reductions;
    options.blackAndWhite = GetParam().blackAndWhite;
    options.colour.mode = ColourMode::Panel;
    const FrameBuffer data = convertFrame(options);
    ASSERT_EQ(data.size(), kFrameBytes);
    std::set<int> codes;
    // Each byte holds two pixel codes, the high nibble and the low nibble, so both are collected.
    for (std::size_t i = 0; i < 2 * kHalfBytes; ++i) {
        codes.insert(data[i] >> 4);
        codes.insert(data[i] & 0x0F);
    }
    // Code 4 is never allowed. Black and white limits the codes to 0 and 1.
    const std::set<int> allowed = GetParam().blackAndWhite ? std::set<int>{0, 1} : std::set<int>{0, 1, 2, 3, 5, 6};
    for (const int code : codes)
        EXPECT_TRUE(allowed.count(code)) << "code " << code;
    // Requires equality, not just a subset: the ramp canvas has to produce every allowed code at
    // least once.
    EXPECT_EQ(codes, allowed) << "a ramp through every colour uses every ink";
    for (std::size_t i = 2 * kHalfBytes; i < kFrameBytes; ++i)
        ASSERT_EQ(data[i], 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, PanelMode,
                         ::testing::Values(ModeCase{"FloydSteinberg", {true, false, false, false}, false},
                                           ModeCase{"TwelveNeighbour", {false, true, false, false}, false},
                                           ModeCase{"Ordered", {false, false, true, false}, false},
                                           ModeCase{"BlackAndWhite", {false, true, false, false}, true}),
                         caseName);

// The method comes from the first reduction that is switched on, in the order Floyd-Steinberg,
// twelve-neighbour, ordered, random. With none switched on the method is Nearest, and
// blackAndWhite chooses the ink set independently of the method.
TEST(PanelModeOptions, PickTheFirstReductionInPipelineOrder)
{
    ConversionOptions options;
    options.reductions = {false, true, true, true};
    EXPECT_EQ(inkDitherSettings(options).method, colour::InkMethod::TwelveNeighbour);
    options.reductions = {true, true, false, false};
    EXPECT_EQ(inkDitherSettings(options).method, colour::InkMethod::FloydSteinberg);
    options.reductions = {false, false, false, true};
    EXPECT_EQ(inkDitherSettings(options).method, colour::InkMethod::Random);
    options.reductions = {false, false, false, false};
    EXPECT_EQ(inkDitherSettings(options).method, colour::InkMethod::Nearest);
    options.blackAndWhite = true;
    EXPECT_EQ(inkDitherSettings(options).inks, colour::InkSet::BlackAndWhite);
}

// The halves the window shows are painted as the panel will show them, in the palette's
// colours: the snapshot's painted halves and the other entries' upright picture alike.
TEST(PanelModeHalves, ArePaintedInThePalettesColours)
{
    // Packed values of the measured palette's display colours, one per ink. Every painted pixel
    // must be one of them.
    std::set<std::uint32_t> inks;
    for (int ink = 0; ink < colour::kInkCount; ++ink)
        inks.insert(colourValue(colour::measuredInks().shown(ink)));
    for (const Entry entry : {Entry::Snapshot, Entry::Named, Entry::File}) {
        ConversionOptions options;
        options.colour.mode = ColourMode::Panel;
        ConversionResult result;
        convertFrame(options, entry, &result);
        for (const Half side : {Half::Left, Half::Right}) {
            std::set<std::uint32_t> painted;
            const colour::PixelView half = halfView(result, side);
            // Samples every seventh row and every third column to keep the test quick. Requiring
            // at least four distinct colours rules out a half painted in one or two inks only.
            for (int y = 0; y < half.height; y += 7)
                for (int x = 0; x < half.width; x += 3)
                    painted.insert(colourValue(pixelAt(half, x, y)));
            for (const std::uint32_t colour : painted)
                EXPECT_TRUE(inks.count(colour)) << std::hex << colour;
            EXPECT_GE(painted.size(), 4u);
        }
    }
}

// The fixed seed makes Panel mode repeat exactly. Comparing against default options shows that
// Panel mode changes the frame compared with the Exact default.
TEST(PanelModeFrames, DifferFromTheExactModesAndRepeat)
{
    ConversionOptions panel;
    panel.colour.mode = ColourMode::Panel;
    const FrameBuffer first = convertFrame(panel);
    EXPECT_EQ(first, convertFrame(panel));
    EXPECT_NE(first, convertFrame(ConversionOptions{}));
}

} // namespace
} // namespace conversion
