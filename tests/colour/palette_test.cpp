// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour/palette.h"
#include "colour/palette_paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace colour {
namespace {

// One input colour and the code NearestPanelColour must return for it.
struct NearestCase {
    int red, green, blue;
    int code;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter as "(r, g, b)
// -> code" rather than as raw bytes.
void PrintTo(const NearestCase &c, std::ostream *os)
{
    *os << "(" << c.red << ", " << c.green << ", " << c.blue << ") -> " << c.code;
}

class NearestPanelColourTest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestPanelColourTest, MapsToCode)
{
    const NearestCase &c = GetParam();
    EXPECT_EQ(NearestPanelColour(std::uint8_t(c.red), std::uint8_t(c.green), std::uint8_t(c.blue)),
              c.code);
}

INSTANTIATE_TEST_SUITE_P(PaletteColours, NearestPanelColourTest,
                         ::testing::Values(NearestCase{0, 0, 0, 0}, NearestCase{255, 255, 255, 1},
                                           NearestCase{255, 243, 56, 2}, NearestCase{191, 0, 0, 3},
                                           NearestCase{100, 64, 255, 5},
                                           NearestCase{67, 138, 28, 6}));

// Equal distances: the entry earlier in the table keeps the pixel.
INSTANTIATE_TEST_SUITE_P(Ties, NearestPanelColourTest,
                         ::testing::Values(NearestCase{102, 8, 118, 3},   // red = blue
                                           NearestCase{96, 29, 65, 3},    // red = green
                                           NearestCase{0, 188, 182, 5},   // blue = green
                                           NearestCase{109, 217, 174, 1}, // white = green
                                           NearestCase{128, 128, 128, 6},
                                           NearestCase{120, 120, 120, 6}));

// The eight colours the dithering routines leave behind.
INSTANTIATE_TEST_SUITE_P(DitheredColours, NearestPanelColourTest,
                         ::testing::Values(NearestCase{0, 0, 0, 0}, NearestCase{255, 255, 255, 1},
                                           NearestCase{255, 0, 0, 3}, NearestCase{0, 255, 0, 6},
                                           NearestCase{0, 0, 255, 5}, NearestCase{255, 255, 0, 2},
                                           NearestCase{255, 0, 255, 5},
                                           NearestCase{0, 255, 255, 5}));

// Walks the palette by entry index; paletteCode turns each index into the code the panel uses, and
// PanelDisplayColours is indexed by that code, so the colour stored under the code must equal the
// ink channel for channel.
TEST(PanelDisplayColours, MatchThePaletteForEveryCodeInUse)
{
    for (int entry = 0; entry < int(PanelPalette.size()); ++entry) {
        const Rgb &ink = PanelPalette[std::size_t(entry)];
        const Rgb &shown = PanelDisplayColours[std::size_t(paletteCode(entry))];
        EXPECT_EQ(ink.red, shown.red);
        EXPECT_EQ(ink.green, shown.green);
        EXPECT_EQ(ink.blue, shown.blue);
    }
}

// Every colour on a 3-step grid (so 255 itself is included) plus random colours, laid
// out as pixels of the given size.
std::vector<std::uint8_t> samplePixels(int bytesPerPixel)
{
    // Pixels are laid out blue, green, red in memory, matching how the mappers and the reference
    // check read p[0], p[1] and p[2].
    std::vector<std::uint8_t> pixels;
    const auto add = [&](int r, int g, int b) {
        pixels.push_back(std::uint8_t(b));
        pixels.push_back(std::uint8_t(g));
        pixels.push_back(std::uint8_t(r));
        // The fourth byte is set to r ^ g ^ b so that it differs from pixel to pixel; a mapper
        // that let it affect the code would then give mismatches.
        if (bytesPerPixel == 4)
            pixels.push_back(std::uint8_t(r ^ g ^ b)); // must not matter
    };
    // Stepping by 3 from 0 gives 86 values per channel, 0, 3, … 255 (255 = 3 × 85), so 86³ =
    // 636056 grid colours.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 3)
                add(r, g, b);
    // A fixed seed makes the 200000 random, off-grid colours the same on every run, so a failure
    // can be reproduced.
    std::mt19937 engine(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 200000; ++i)
        add(byte(engine), byte(engine), byte(engine));
    return pixels;
}

using MapFunction = std::function<void(const std::uint8_t *, int, std::uint8_t *)>;

// The routine as the pipeline calls it, and at 4 bytes a pixel each build of its loop
// on its own.
struct MappingPath {
    const char *name;
    MapFunction map;
};

// The dispatched entry point is always tested. At 4 bytes a pixel, the portable loop is added as
// well, and the AVX2 loop is added when it is compiled in and the CPU reports support for it. Each
// loop is checked against the scalar reference on its own.
std::vector<MappingPath> pathsOnThisMachine(int bytesPerPixel)
{
    const auto dispatched = [bytesPerPixel](const std::uint8_t *pixels, int count,
                                            std::uint8_t *codes) {
        mapPixelsToCodes(pixels, count, bytesPerPixel, codes);
    };
    std::vector<MappingPath> paths{{"mapPixelsToCodes", dispatched}};
    if (bytesPerPixel == 4) {
        paths.push_back({"portable", detail::mapFourBytePixelsPortable});
#if PALIMAR_MAPPING_AVX2
        // The runtime check keeps AVX2 instructions from running on a CPU that lacks them, even
        // when the build includes them.
        if (detail::mappingAvx2Available())
            paths.push_back({"avx2", detail::mapFourBytePixelsAvx2});
#endif
    }
    return paths;
}

class MapPixelsToCodesTest : public ::testing::TestWithParam<int> {};

TEST_P(MapPixelsToCodesTest, AgreesWithNearestPanelColour)
{
    const int bytesPerPixel = GetParam();
    const std::vector<std::uint8_t> pixels = samplePixels(bytesPerPixel);
    const int count = int(pixels.size()) / bytesPerPixel;
    for (const MappingPath &path : pathsOnThisMachine(bytesPerPixel)) {
        SCOPED_TRACE(path.name);
        // Odd offsets and lengths exercise the loop's unaligned start and its tail.
        for (const int first : {0, 1, 7}) {
            // Each pass skips the first pixels and the last three, so both the start address and
            // the length change with first.
            const int n = count - first - 3;
            // The extra slot holds 0xEE as a sentinel. Any write past the n codes changes it, and
            // the check at the end catches that.
            std::vector<std::uint8_t> codes(std::size_t(n) + 1, 0xEE);
            const std::uint8_t *start = pixels.data() + std::size_t(first * bytesPerPixel);
            path.map(start, n, codes.data());
            int mismatches = 0;
            int codeFour = 0;
            for (int i = 0; i < n; ++i) {
                const std::uint8_t *p = start + std::size_t(i) * std::size_t(bytesPerPixel);
                // The reference is called with red = p[2], green = p[1] and blue = p[0], the same
                // order samplePixels wrote them in.
                const int expected = NearestPanelColour(p[2], p[1], p[0]);
                // Every mismatch is counted, but only the first five are reported, so that a
                // broken path does not flood the output.
                if (codes[std::size_t(i)] != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << int(p[2]) << ", " << int(p[1]) << ", " << int(p[0])
                                  << "): " << int(codes[std::size_t(i)]) << " instead of " << expected;
                codeFour += codes[std::size_t(i)] == 4;
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_EQ(codeFour, 0) << "code 4 is never assigned";
            EXPECT_EQ(codes[std::size_t(n)], 0xEE) << "wrote past the last code";
        }
    }
}

// Every test above runs once with 3-byte pixels and once with 4-byte pixels.
INSTANTIATE_TEST_SUITE_P(BytesPerPixel, MapPixelsToCodesTest, ::testing::Values(3, 4));

} // namespace
} // namespace colour
