// SPDX-License-Identifier: GPL-3.0-or-later
// Reducing the canvas's rows as they are drawn gives the canvas that reducing the
// finished canvas gives, for photos passed on row by row and for those turned upright
// only once drawn.
#include "intake/reduced_canvas.h"

#include "conversion/row_reductions.h"
#include "picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace intake {
namespace {

// Both loaders get this same background, since their canvases are compared byte for byte.
constexpr colour::Rgb kGrey{128, 128, 128};

// One photo setup: a name for the test output, the file name to write (its extension matters to
// the loader), a function making the file's bytes, the reductions the options ask for, and crop
// against fit.
struct ReducedCase {
    const char *name;
    const char *fileName;
    QByteArray (*bytes)();
    conversion::Reductions reductions;
    bool crop;
    friend std::ostream &operator<<(std::ostream &out, const ReducedCase &c) { return out << c.name; }
};

class LoadReducedCanvas : public testing::TestWithParam<ReducedCase> {};

TEST_P(LoadReducedCanvas, MatchesReducingTheLoadedCanvas)
{
    const ReducedCase &c = GetParam();
    test::PictureFolder folder;
    const QString name = folder.write(c.fileName, c.bytes());
    conversion::ConversionOptions options;
    options.reductions = c.reductions;

    auto plain = LoadPanelPicture(name, c.crop, kGrey);
    ASSERT_TRUE(plain) << plain.error().message;
    // Both generators start from seed 3, so the thresholds each side draws line up as long as both
    // draw the same count of numbers.
    colour::ThresholdRandom plainRandom(3);
    // The reference reduces the whole loaded canvas only when coverAll says every chosen reduction
    // can run by rows; otherwise plain stays unreduced, and the streamed load must then report
    // ToRun and leave its canvas unreduced too.
    const bool byRows = conversion::RowReductions::coverAll(options);
    if (byRows) {
        conversion::RowReductions whole(options, plainRandom);
        whole.reduceRowsBefore(plain->view(), plain->height());
    }

    colour::ThresholdRandom random(3);
    auto loaded = loadReducedCanvas(name, c.crop, kGrey, LoadControl{}, options, random);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->reductions,
              byRows ? conversion::CanvasReductions::Done : conversion::CanvasReductions::ToRun);
    ASSERT_EQ(loaded->canvas.width(), plain->width());
    ASSERT_EQ(loaded->canvas.height(), plain->height());
    // Four bytes per pixel, so width × height × 4 bytes are compared.
    EXPECT_TRUE(std::equal(plain->data(), plain->data() + std::size_t(plain->width()) * plain->height() * 4,
                           loaded->canvas.data()));
    // Comparing the next number from each generator checks that both drew equally many before it.
    EXPECT_EQ(random.next(), plainRandom.next()) << "as many numbers drawn";
}

QByteArray uprightPhoto()
{
    return test::encode(test::noisePicture(2400, 1700, 2), "JPG");
}

// Stored sideways: the canvas is turned after drawing, so nothing is reduced early.
QByteArray sidewaysPhoto()
{
    // EXIF orientation 6 marks a picture stored turned, so the canvas is only upright once drawn.
    return test::withApp1(test::encode(test::noisePicture(1700, 1000, 3), "JPG"), test::exifBody(6, false));
}

constexpr conversion::Reductions kTwelveNeighbour{false, true, false, false};
constexpr conversion::Reductions kAllByRows{false, true, true, true};
// Only the first field differs from kTwelveNeighbour; the test follows whatever coverAll reports
// for it, expecting Done or ToRun to match.
constexpr conversion::Reductions kWithFloydSteinberg{true, true, false, false};

INSTANTIATE_TEST_SUITE_P(
    Photos, LoadReducedCanvas,
    testing::Values(ReducedCase{"upright", "a.jpg", uprightPhoto, kTwelveNeighbour, true},
                    ReducedCase{"upright_fit_all_by_rows", "a.jpg", uprightPhoto, kAllByRows, false},
                    ReducedCase{"sideways", "a.jpg", sidewaysPhoto, kAllByRows, true},
                    ReducedCase{"png", "a.png", [] { return test::encode(test::noisePicture(1000, 900, 4), "PNG"); },
                                kTwelveNeighbour, false},
                    ReducedCase{"floyd_steinberg_left_to_the_pipeline", "a.jpg", uprightPhoto,
                                kWithFloydSteinberg, true}),
    [](const testing::TestParamInfo<ReducedCase> &param) { return std::string(param.param.name); });

// A file that is not a picture must fail with exactly the message LoadPanelPicture gives for it,
// with nothing added by the reducing load.
TEST(LoadReducedCanvas, FailureIsTheLoadsOwn)
{
    test::PictureFolder folder;
    const QString name = folder.write("a.jpg", "not a picture");
    colour::ThresholdRandom random(1);
    auto loaded = loadReducedCanvas(name, true, kGrey, LoadControl{}, conversion::ConversionOptions{}, random);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, LoadPanelPicture(name, true, kGrey).error().message);
}

} // namespace
} // namespace intake
