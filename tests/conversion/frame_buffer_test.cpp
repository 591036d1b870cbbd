// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas_fixtures.h"
#include "conversion/frame_buffer.h"
#include "conversion/listing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace conversion {
namespace {

using testing::colourValue;
using testing::pixelAt;

// ok is whether a read counts as a success. expected is checked only when ok is true.
struct HexPairCase {
    std::string text;
    int expected;
    bool ok;
};

class HexPairToByteTest : public ::testing::TestWithParam<HexPairCase> {};

TEST_P(HexPairToByteTest, ReadsEntryOrFallsBackTo17)
{
    const HexPairCase &c = GetParam();
    // ok starts as the opposite of the expected result, so the test passes only if HexPairToByte
    // writes ok itself.
    bool ok = !c.ok;
    const std::uint8_t byte = HexPairToByte(c.text, &ok);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(byte, c.expected);
    }
}

// Lowercase "0x" followed by exactly two hex digits, in either case, is read as a value. Any other
// shape gives 17 with ok still true. The right shape with a digit that isn't hex gives ok false.
INSTANTIATE_TEST_SUITE_P(Entries, HexPairToByteTest,
                         ::testing::Values(HexPairCase{"0x36", 54, true},
                                           HexPairCase{"0x05", 5, true},
                                           HexPairCase{"0x66", 102, true},
                                           HexPairCase{"0x11", 17, true},
                                           HexPairCase{"0xfF", 255, true},
                                           HexPairCase{"0X36", 17, true},
                                           HexPairCase{"0x3", 17, true},
                                           HexPairCase{"0x036", 17, true},
                                           HexPairCase{"", 17, true},
                                           HexPairCase{"1x36", 17, true},
                                           HexPairCase{"0xzz", 0, false},
                                           HexPairCase{"0x3g", 0, false}));

// Every listing entry with digits 0–3, 5 or 6 must read back as 16 × left + right, so entry 5, 6
// gives 86.
TEST(HexPairToByte, ReadsEveryListingEntryAsSixteenTimesLeftPlusRight)
{
    for (int left : {0, 1, 2, 3, 5, 6}) {
        for (int right : {0, 1, 2, 3, 5, 6}) {
            bool ok = false;
            EXPECT_EQ(HexPairToByte(listingEntry(left, right), &ok), 16 * left + right)
                << left << "," << right;
            EXPECT_TRUE(ok);
        }
    }
}

// An empty buffer must grow to kFrameBytes zero bytes, and a second call on a full buffer must
// keep both of its end bytes.
TEST(EnsureFrameSize, GrowsEmptyBufferToZerosAndKeepsAFullOne)
{
    FrameBuffer data;
    ensureFrameSize(data);
    ASSERT_EQ(data.size(), kFrameBytes);
    EXPECT_EQ(std::count(data.begin(), data.end(), 0), std::ptrdiff_t(kFrameBytes));

    data[0] = 0x36;
    data[kFrameBytes - 1] = 0x05;
    ensureFrameSize(data);
    EXPECT_EQ(data[0], 0x36);
    EXPECT_EQ(data[kFrameBytes - 1], 0x05);
}

struct RenderCase {
    std::size_t offset;
    std::uint8_t byte;
    int x;          // column of the pair's left pixel in the upright frame
    int y;
    int leftCode;   // display colour expected at (x, y) and (x + 1, y)
    int rightCode;
};

TEST(RenderFrame, PaintsEachNibbleInItsDisplayColourAtItsPlace)
{
    // Each byte holds two pixels, with its high nibble on the left. A half has 300 bytes a row,
    // covering 600 pixels, and the second half starts at x = 600. So offset kHalfBytes + 300 ×
    // 1599 + 299 lands on (1198, 1599), and offset 300 × 7 + 4 lands on (8, 7).
    const std::vector<RenderCase> cases{
        {0, 0x36, 0, 0, 3, 6},
        {299, 0x05, 598, 0, 0, 5},
        {kHalfBytes, 0x52, 600, 0, 5, 2},
        {kHalfBytes + 300 * 1599 + 299, 0x61, 1198, 1599, 6, 1},
        {300 * 7 + 4, 0x7F, 8, 7, 4, 4}, // nibbles no pipeline makes: shown grey
    };
    FrameBuffer data;
    ensureFrameSize(data);
    for (const RenderCase &c : cases)
        data[c.offset] = c.byte;
    // renderFrame must ignore this byte: none of the pixels checked below may come from it.
    data[2 * kHalfBytes] = 0x11; // beyond the two halves: not part of the picture

    const colour::Image frame = renderFrame(data);
    ASSERT_EQ(frame.width(), kUprightWidth);
    ASSERT_EQ(frame.height(), kUprightHeight);
    for (const RenderCase &c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(colourValue(pixelAt(frame, c.x, c.y)),
                  colourValue(colour::PanelDisplayColours[c.leftCode]));
        EXPECT_EQ(colourValue(pixelAt(frame, c.x + 1, c.y)),
                  colourValue(colour::PanelDisplayColours[c.rightCode]));
    }
    // Offset 1 is still 0, so the pair starting at (2, 0) must show display colour 0.
    EXPECT_EQ(colourValue(pixelAt(frame, 2, 0)), colourValue(colour::PanelDisplayColours[0]));
    // The frame is not cleared before painting: a pixel missed would keep a 0 here.
    for (int y = 0; y < kUprightHeight; ++y)
        for (int x = 0; x < kUprightWidth; ++x)
            ASSERT_EQ(frame.row(y)[x * colour::Image::kBytesPerPixel + 3], 0xFF) << x << "," << y;
}

} // namespace
} // namespace conversion
