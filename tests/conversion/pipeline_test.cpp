// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas_fixtures.h"
#include "conversion/listing.h"
#include "conversion/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace conversion {
namespace {

using namespace conversion::testing;

// The upright picture is split into a left and a right half, each this many columns wide.
constexpr int kHalfWidth = kUprightWidth / 2;
constexpr std::uint8_t kOldByte = 0xAA; // what a previous frame left; no pipeline makes it

// The observer member can be built with a stop count (see the Stop tests), so a run can carry its
// own stop request.
struct PipelineRun {
    ConversionResult result;
    FrameBuffer data;
    RecordingObserver observer;
};

// Converts with a fixed generator, so a random reduction would be reproducible too.
void convert(PipelineRun &run, colour::Image canvas, Entry entry, const ConversionOptions &options)
{
    colour::ThresholdRandom random(1);
    run.result = convertCanvas(std::move(canvas), entry, options, run.data, run.observer, random);
}

// A whole buffer of kOldByte: any byte a run does not write still reads as kOldByte afterwards.
FrameBuffer oldFrame()
{
    return FrameBuffer(kFrameBytes, kOldByte);
}

// ---- packing and layout ----------------------------------------------------------

struct PairCase {
    int x;         // column of the pair's left pixel in the upright picture
    int y;
    int leftCode;
    int rightCode;
    std::size_t offset;
    std::uint8_t expected;
};

class PairPacking : public ::testing::TestWithParam<PairCase> {};

// paletteCanvas fills every pixel with code 1, which is why an untouched neighbouring byte reads
// 0x11.
TEST_P(PairPacking, HighNibbleIsLeftPixelAtItsOffset)
{
    const PairCase &c = GetParam();
    colour::Image canvas = paletteCanvas(kUprightWidth, kUprightHeight);
    setPixel(canvas, c.x, c.y, paletteColourOfCode(c.leftCode));
    setPixel(canvas, c.x + 1, c.y, paletteColourOfCode(c.rightCode));
    PipelineRun run;
    convert(run, canvas, Entry::Named, noReductions());
    EXPECT_EQ(run.data.at(c.offset), c.expected);
    // The first pair has no byte before it, so byte 1 is checked instead.
    EXPECT_EQ(run.data.at(c.offset == 0 ? 1 : c.offset - 1), 0x11) << "a white neighbour";
}

INSTANTIATE_TEST_SUITE_P(
    Upright, PairPacking,
    ::testing::Values(PairCase{0, 0, 3, 6, 0, 0x36}, PairCase{2, 0, 0, 5, 1, 0x05},
                      PairCase{4, 0, 6, 6, 2, 0x66},
                      PairCase{600, 0, 5, 2, kHalfBytes, 0x52},        // right half, top row
                      PairCase{598, 1, 2, 3, 300 + 299, 0x23},         // last pair, left half
                      PairCase{1198, 1599, 6, 0, 2 * kHalfBytes - 1, 0x60}));

// Writes all 36 pairs of valid codes along row 0, then checks that each packed byte reads back
// from its listing entry text.
TEST(Packing, EveryCodePairGivesTheByteItsListingEntryReadsAs)
{
    const int codes[] = {0, 1, 2, 3, 5, 6};
    colour::Image canvas = paletteCanvas(kUprightWidth, kUprightHeight);
    int pair = 0;
    for (int left : codes) {
        for (int right : codes) {
            setPixel(canvas, 2 * pair, 0, paletteColourOfCode(left));
            setPixel(canvas, 2 * pair + 1, 0, paletteColourOfCode(right));
            ++pair;
        }
    }
    PipelineRun run;
    convert(run, canvas, Entry::File, noReductions());
    pair = 0;
    for (int left : codes) {
        for (int right : codes) {
            EXPECT_EQ(run.data[pair], HexPairToByte(listingEntry(left, right)))
                << left << "," << right;
            ++pair;
        }
    }
}

struct Corner {
    int canvasX;
    int canvasY;
    int code;
    int uprightX;
    int uprightY;
};

// Reverses the layout. Example: x = 601, y = 2 gives base kHalfBytes, column 1, byte kHalfBytes +
// 600, and the low nibble because the column is odd.
int codeInFrame(const FrameBuffer &data, int x, int y)
{
    const std::size_t base = x < kHalfWidth ? 0 : kHalfBytes;
    const int column = x % kHalfWidth;
    const std::uint8_t byte = data[base + std::size_t(300) * y + column / 2];
    return column % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

TEST(Turn, LandscapeCanvasIsTurnedClockwiseThenSplit)
{
    // A clockwise turn sends canvas (cx, cy) to upright (1199 - cy, cx). For example, canvas (0,
    // 1199), the bottom-left corner, becomes upright (0, 0).
    const std::vector<Corner> corners{
        {0, 0, 3, 1199, 0},
        {1599, 0, 5, 1199, 1599},
        {0, 1199, 6, 0, 0},
        {1599, 1199, 2, 0, 1599},
    };
    colour::Image canvas = paletteCanvas(kUprightHeight, kUprightWidth);
    for (const Corner &c : corners)
        setPixel(canvas, c.canvasX, c.canvasY, paletteColourOfCode(c.code));
    PipelineRun run;
    convert(run, canvas, Entry::Named, noReductions());

    ASSERT_EQ(run.result.upright.width(), kUprightWidth);
    ASSERT_EQ(run.result.upright.height(), kUprightHeight);
    for (const Corner &c : corners) {
        const std::uint32_t expected = colourValue(paletteColourOfCode(c.code));
        EXPECT_EQ(codeInFrame(run.data, c.uprightX, c.uprightY), c.code) << c.canvasX << "," << c.canvasY;
        EXPECT_EQ(colourValue(pixelAt(run.result.upright, c.uprightX, c.uprightY)), expected);
        const Half side = c.uprightX < kHalfWidth ? Half::Left : Half::Right;
        const colour::PixelView half = halfView(run.result, side);
        // A half view's x is the upright x taken modulo the half width.
        EXPECT_EQ(colourValue(pixelAt(half, c.uprightX % kHalfWidth, c.uprightY)), expected)
            << c.canvasX << "," << c.canvasY;
    }
}

// A canvas that is already upright is not turned: both corners keep their coordinates.
TEST(Turn, PortraitCanvasIsSplitAsItIs)
{
    colour::Image canvas = paletteCanvas(kUprightWidth, kUprightHeight);
    setPixel(canvas, 0, 0, paletteColourOfCode(3));
    setPixel(canvas, 1199, 1599, paletteColourOfCode(5));
    PipelineRun run;
    convert(run, canvas, Entry::Named, noReductions());
    EXPECT_EQ(codeInFrame(run.data, 0, 0), 3);
    EXPECT_EQ(codeInFrame(run.data, 1199, 1599), 5);
    EXPECT_EQ(run.result.upright.width(), kUprightWidth);
}

// For every entry the two halves fill the first 2 * kHalfBytes bytes, and whatever follows stays
// zero. The buffer keeps its full kFrameBytes length.
TEST(Layout, SecondHalfOfTheBufferStaysZeroAndItsLengthIsKept)
{
    for (Entry entry : {Entry::File, Entry::Named, Entry::Snapshot}) {
        PipelineRun run;
        convert(run, paletteCanvas(kUprightHeight, kUprightWidth, 6), entry, noReductions());
        ASSERT_EQ(run.data.size(), kFrameBytes);
        EXPECT_TRUE(std::all_of(run.data.begin(), run.data.begin() + 2 * kHalfBytes,
                                [](std::uint8_t b) { return b == 0x66; }));
        EXPECT_TRUE(std::all_of(run.data.begin() + 2 * kHalfBytes, run.data.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

// The tail is zeroed and the halves start as kOldByte. An all-code-0 canvas leaves the whole
// buffer zero only if every byte of both halves is rewritten.
TEST(Layout, SecondRunOverwritesBothHalves)
{
    PipelineRun run;
    run.data = oldFrame();
    std::fill(run.data.begin() + 2 * kHalfBytes, run.data.end(), 0);
    convert(run, paletteCanvas(kUprightWidth, kUprightHeight, 0), Entry::Named, noReductions());
    EXPECT_EQ(run.data.size(), kFrameBytes);
    EXPECT_EQ(std::count(run.data.begin(), run.data.end(), 0), std::ptrdiff_t(kFrameBytes));
}

// ---- listing ---------------------------------------------------------------------

struct ListingCase {
    // length is the listing's exact character count. arrays is how many headers with their entry
    // blocks it holds.
    Entry entry;
    std::size_t length;
    int arrays;
};

class ListingOfRun : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingOfRun, HasExactLengthAndLineStructureAndSpellsTheBuffer)
{
    const ListingCase &c = GetParam();
    colour::Image canvas(kUprightHeight, kUprightWidth);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            setPixel(canvas, x, y, paletteColourOfCode((x * 7 + y * 3) % 7 == 4 ? 1 : (x * 7 + y * 3) % 7));
    PipelineRun run;
    // The true argument asks for a listing; the test after this one gets an empty listing from
    // noReductions() with no argument.
    convert(run, canvas, c.entry, noReductions(true));
    const std::string &text = run.result.listing;
    ASSERT_EQ(text.size(), c.length);

    std::size_t at = 0;
    for (int array = 0; array < c.arrays; ++array) {
        SCOPED_TRACE(array);
        const std::string header = std::string("//Width 600 Height 1600\r\n")
            + "const unsigned char Image6color" + (array == 0 ? "L" : "R") + "[480000] = {\r\n";
        ASSERT_EQ(text.compare(at, header.size(), header), 0);
        at += header.size();
        // 24,000 lines of 20 entries give 480,000 entries, one per byte of a half. Each entry is
        // four characters and a comma, except the last, which ends with "};" and gets no line
        // break.
        for (int line = 0; line < 24'000; ++line) {
            for (int entry = 0; entry < 20; ++entry) {
                const std::size_t pair = std::size_t(array) * kHalfBytes + line * 20 + entry;
                // Array 0 is checked against the left half and array 1 against the right half.
                // File and Named write a single array, which holds only the left half.
                ASSERT_EQ(HexPairToByte(text.substr(at, 4)), run.data[pair]) << pair;
                at += 4;
                const bool last = line == 23'999 && entry == 19;
                ASSERT_EQ(text.substr(at, last ? 2 : 1), last ? "};" : ",") << pair;
                at += last ? 2 : 1;
            }
            if (line < 23'999) {
                ASSERT_EQ(text[at++], '\r');
            }
        }
        // Three lone CRs separate one array from the next, with no line break after the closing
        // brace.
        if (array + 1 < c.arrays) {
            ASSERT_EQ(text.substr(at, 3), "\r\r\r");
            at += 3;
        }
    }
    EXPECT_EQ(at, text.size());
}

INSTANTIATE_TEST_SUITE_P(Entries, ListingOfRun,
                         ::testing::Values(ListingCase{Entry::File, Listing::kOnePassLength, 1},
                                           ListingCase{Entry::Named, Listing::kOnePassLength, 1},
                                           ListingCase{Entry::Snapshot, Listing::kTwoPassLength, 2}));

TEST(Listing, IsEmptyWhenNotAskedFor)
{
    PipelineRun run;
    convert(run, paletteCanvas(kUprightWidth, kUprightHeight), Entry::Snapshot, noReductions());
    EXPECT_TRUE(run.result.listing.empty());
}

// ---- stop request, progress, status ----------------------------------------------

TEST(Stop, FileEntryStopsAtThePairButRunsItsProgressToTheEnd)
{
    // 1507 pairs: five full rows of 300 pairs, plus 7 pairs.
    const long pairsBeforeStop = 300 * 5 + 7; // row 5, pair 7
    PipelineRun run{{}, oldFrame(), RecordingObserver(pairsBeforeStop)};
    convert(run, paletteCanvas(kUprightWidth, kUprightHeight), Entry::File, noReductions(true));

    EXPECT_TRUE(run.result.stopped);
    const auto written = [&](std::size_t offset) { return run.data[offset] == 0x11; };
    for (std::size_t k = 0; k < std::size_t(pairsBeforeStop); ++k) {
        ASSERT_TRUE(written(k)) << k;
        // Left and right pairs are written together: each written left offset k has its right
        // counterpart at kHalfBytes + k.
        ASSERT_TRUE(written(kHalfBytes + k)) << k;
    }
    EXPECT_TRUE(std::all_of(run.data.begin() + pairsBeforeStop, run.data.begin() + kHalfBytes,
                            [](std::uint8_t b) { return b == kOldByte; }));
    EXPECT_TRUE(std::all_of(run.data.begin() + kHalfBytes + pairsBeforeStop,
                            run.data.begin() + 2 * kHalfBytes,
                            [](std::uint8_t b) { return b == kOldByte; }));
    ASSERT_FALSE(run.observer.progress.empty());
    // Even after the stop, progress runs through its last step, which is 1 + 159 * 10 = 1591.
    EXPECT_EQ(run.observer.progress.back(), std::make_pair(1591, 1600));
    // 25 + 46 characters of header, then 5 per entry. There are 1507 / 20 = 75 line breaks.
    // Closing drops the last comma (-1) and adds "};" (+2), for 7682 in all.
    EXPECT_EQ(run.result.listing.size(),
              std::size_t(25 + 46 + pairsBeforeStop * 5 + pairsBeforeStop / 20 - 1 + 2))
        << "the listing holds the entries written, closed after the last one";
}

TEST(Stop, NamedEntryEndsAtTheRowWhereItSawTheStop)
{
    PipelineRun run{{}, oldFrame(), RecordingObserver(5)}; // rows 0 to 4 run
    convert(run, paletteCanvas(kUprightWidth, kUprightHeight), Entry::Named, noReductions());

    EXPECT_TRUE(run.result.stopped);
    EXPECT_EQ(run.data[300 * 5 - 1], 0x11);
    EXPECT_EQ(run.data[kHalfBytes + 300 * 5 - 1], 0x11);
    EXPECT_EQ(run.data[300 * 5], kOldByte);
    EXPECT_EQ(run.data[kHalfBytes + 300 * 5], kOldByte);
    // Rows 0 to 4 were written, and the sixth poll is the one that sees the stop. Progress last
    // reports 5 rows of 1600.
    EXPECT_EQ(run.observer.polls, 6);
    EXPECT_EQ(run.observer.progress.back(), std::make_pair(5, 1600));
}

TEST(Stop, SnapshotEntryIgnoresTheStopRequest)
{
    // A stop count of 0 would stop the run at once, yet Snapshot still fills both halves.
    PipelineRun run{{}, oldFrame(), RecordingObserver(0)};
    convert(run, paletteCanvas(kUprightWidth, kUprightHeight), Entry::Snapshot, noReductions());
    EXPECT_FALSE(run.result.stopped);
    EXPECT_EQ(std::count(run.data.begin(), run.data.begin() + 2 * kHalfBytes, 0x11),
              std::ptrdiff_t(2 * kHalfBytes));
}

// Builds (row, kUprightHeight) pairs. For example, progressSteps(1, 10, 160) gives rows 1, 11, and
// so on up to 1591.
std::vector<std::pair<int, int>> progressSteps(int first, int step, int count)
{
    std::vector<std::pair<int, int>> steps;
    for (int i = 0; i < count; ++i)
        steps.emplace_back(first + i * step, kUprightHeight);
    return steps;
}

struct CadenceCase {
    Entry entry;
    std::vector<std::pair<int, int>> progress;
};

class ProgressCadence : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(ProgressCadence, FollowsTheEntry)
{
    PipelineRun run;
    convert(run, paletteCanvas(kUprightWidth, kUprightHeight), GetParam().entry, noReductions());
    EXPECT_EQ(run.observer.progress, GetParam().progress);
}

std::vector<std::pair<int, int>> twice(std::vector<std::pair<int, int>> steps)
{
    std::vector<std::pair<int, int>> both = steps;
    both.insert(both.end(), steps.begin(), steps.end());
    return both;
}

// File reports every tenth row, Named reports every row, and Snapshot reports every row twice,
// once for each of its two passes.
INSTANTIATE_TEST_SUITE_P(Entries, ProgressCadence,
                         ::testing::Values(CadenceCase{Entry::File, progressSteps(1, 10, 160)},
                                           CadenceCase{Entry::Named, progressSteps(1, 1, 1600)},
                                           CadenceCase{Entry::Snapshot,
                                                       twice(progressSteps(1, 1, 1600))}));

struct StatusCase {
    Entry entry;
    bool floydSteinberg;
    std::vector<std::string> statuses;
};

class StatusTexts : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTexts, ComeInOrder)
{
    ConversionOptions options = noReductions();
    options.reductions.floydSteinberg = GetParam().floydSteinberg;
    PipelineRun run;
    convert(run, paletteCanvas(kUprightHeight, kUprightWidth), GetParam().entry, options);
    EXPECT_EQ(run.observer.statuses, GetParam().statuses);
}

// The reduction status appears only with Floyd-Steinberg on, and always before the split status.
// Snapshot adds a second split status for its second half.
INSTANTIATE_TEST_SUITE_P(
    Entries, StatusTexts,
    ::testing::Values(
        StatusCase{Entry::File, true, {"FloydSteinberg преобразование", "Разрезаем на 2  (1/2)"}},
        StatusCase{Entry::Named, false, {"Разрезаем на 2  (1/2)"}},
        StatusCase{Entry::Snapshot, true,
                   {"FloydSteinberg преобразование", "Разрезаем на 2  (1/2)",
                    "Разрезаем на 2  (2/2)"}}));

// ---- halves ----------------------------------------------------------------------

struct HalvesCase {
    Entry entry;
    colour::Rgb expected; // what a mid-grey picture's halves show
};

class Halves : public ::testing::TestWithParam<HalvesCase> {};

TEST_P(Halves, AreAsReducedOrInDisplayColours)
{
    colour::Image canvas(kUprightWidth, kUprightHeight);
    canvas.fill(128, 128, 128);
    PipelineRun run;
    convert(run, canvas, GetParam().entry, noReductions());
    for (Half side : {Half::Left, Half::Right}) {
        const colour::PixelView half = halfView(run.result, side);
        ASSERT_EQ(half.width, kHalfWidth);
        ASSERT_EQ(half.height, kUprightHeight);
        // Checking opposite corners of each half covers its first and last pixel.
        EXPECT_EQ(colourValue(pixelAt(half, 0, 0)), colourValue(GetParam().expected));
        EXPECT_EQ(colourValue(pixelAt(half, 599, 1599)), colourValue(GetParam().expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, Halves,
                         ::testing::Values(HalvesCase{Entry::File, {128, 128, 128}},
                                           HalvesCase{Entry::Named, {128, 128, 128}},
                                           // grey maps to green, painted in its display colour
                                           HalvesCase{Entry::Snapshot, {67, 138, 28}}));

} // namespace
} // namespace conversion
