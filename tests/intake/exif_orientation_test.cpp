// SPDX-License-Identifier: GPL-3.0-or-later
// Phone photos stored sideways with an Exif orientation tag come out upright, whichever
// of the eight orientations and byte orders the camera wrote.
#include "intake/exif_orientation.h"
#include "intake/panel_picture.h"

#include "picture_files.h"

#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>

namespace intake {
namespace {

using test::Bgr;
using test::pixelAt;

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);

// An 80 × 40 picture whose quarters, by the orientation 1 row of the table, are red top left,
// green top right, blue bottom left and white bottom right.
QImage quarters()
{
    return test::quarterPicture(80, 40, {kRed, kGreen, kBlue, kWhite});
}

using test::exifBody;
using test::withApp1;

struct Corners {
    QColor topLeft, topRight, bottomLeft, bottomRight;
};

struct OrientationCase {
    int value;
    // Byte order of the TIFF header that exifBody writes; the table tries both for some values.
    bool bigEndian;
    Corners shown; // read off the orientation's meaning: where stored row 0 and column 0 go
    friend std::ostream &operator<<(std::ostream &out, const OrientationCase &c)
    {
        return out << c.value << (c.bigEndian ? " big-endian" : " little-endian");
    }
};

bool near(Bgr pixel, const QColor &colour)
{
    constexpr int kTolerance = 24; // JPEG's ringing next to nothing at the corners
    // Each channel must lie within 24 of the target.
    return std::abs(pixel.red - colour.red()) <= kTolerance && std::abs(pixel.green - colour.green()) <= kTolerance
           && std::abs(pixel.blue - colour.blue()) <= kTolerance;
}

// Reads the four corner pixels and reports the first that is off, with its actual RGB and the
// expected colour's name.
testing::AssertionResult cornersAre(const colour::Image &canvas, const Corners &corners)
{
    const int right = canvas.width() - 1;
    const int bottom = canvas.height() - 1;
    const struct {
        const char *name;
        int x, y;
        QColor colour;
    } checks[] = {{"top left", 0, 0, corners.topLeft},
                  {"top right", right, 0, corners.topRight},
                  {"bottom left", 0, bottom, corners.bottomLeft},
                  {"bottom right", right, bottom, corners.bottomRight}};
    for (const auto &check : checks) {
        const Bgr p = pixelAt(canvas, check.x, check.y);
        if (!near(p, check.colour))
            return testing::AssertionFailure() << check.name << " is " << int(p.red) << "," << int(p.green) << ","
                                               << int(p.blue) << ", not " << check.colour.name().toStdString();
    }
    return testing::AssertionSuccess();
}

// The canvas of a photo tagged as `c` says: portrait for the turned orientations (5 to
// 8), its corners where the upright scene has them.
testing::AssertionResult isUpright(const colour::Image &canvas, const OrientationCase &c)
{
    // Values 5 to 8 swap rows and columns, so the landscape picture must come out 1200 wide and
    // 1600 high; 1 to 4 keep 1600 × 1200.
    const bool sideways = c.value >= 5;
    const int width = sideways ? 1200 : 1600;
    const int height = sideways ? 1600 : 1200;
    if (canvas.width() != width || canvas.height() != height)
        return testing::AssertionFailure() << "canvas is " << canvas.width() << " x " << canvas.height() << ", not "
                                           << width << " x " << height;
    return cornersAre(canvas, c.shown);
}

class ExifOrientationTable : public testing::TestWithParam<OrientationCase> {
protected:
    test::PictureFolder m_folder;
};

TEST_P(ExifOrientationTable, PhotoComesOutUpright)
{
    const OrientationCase &c = GetParam();
    // JPEG at quality 95 with an APP1 segment holding the orientation tag.
    const QByteArray jpeg = withApp1(test::encode(quarters(), "JPG", 95), exifBody(quint16(c.value), c.bigEndian));
    auto canvas = LoadPanelPicture(m_folder.write("photo.jpg", jpeg), true, colour::Rgb{});
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_TRUE(isUpright(*canvas, c));
}

// Worked for 6: showing it upright turns the stored picture a quarter clockwise, so the stored
// left column, red over blue, becomes the top row read from its bottom, blue then red, and the
// right column, green over white, becomes the bottom row, white then green.
INSTANTIATE_TEST_SUITE_P(
    AllEight, ExifOrientationTable,
    testing::Values(OrientationCase{1, false, {kRed, kGreen, kBlue, kWhite}},
                    OrientationCase{2, true, {kGreen, kRed, kWhite, kBlue}},
                    OrientationCase{3, false, {kWhite, kBlue, kGreen, kRed}},
                    OrientationCase{4, true, {kBlue, kWhite, kRed, kGreen}},
                    OrientationCase{5, false, {kRed, kBlue, kGreen, kWhite}},
                    OrientationCase{6, true, {kBlue, kRed, kWhite, kGreen}},
                    OrientationCase{6, false, {kBlue, kRed, kWhite, kGreen}},
                    OrientationCase{7, true, {kWhite, kGreen, kBlue, kRed}},
                    OrientationCase{8, false, {kGreen, kWhite, kRed, kBlue}},
                    OrientationCase{8, true, {kGreen, kWhite, kRed, kBlue}}));

// The corners of the quarters picture with no turn applied.
const Corners kAsStored{kRed, kGreen, kBlue, kWhite};

TEST(ExifOrientation, SwitchedOffKeepsTheStoredRows)
{
    test::PictureFolder folder;
    const QByteArray jpeg = withApp1(test::encode(quarters(), "JPG", 95), exifBody(6, false));
    LoadControl control;
    // With the switch off, tag 6 is ignored: landscape width and stored corners.
    control.applyExifOrientation = false;
    auto canvas = LoadPanelPicture(folder.write("photo.jpg", jpeg), true, colour::Rgb{}, control);
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_EQ(canvas->width(), 1600);
    EXPECT_TRUE(cornersAre(*canvas, kAsStored));
}

// A canvas turned once drawn: no row of it is final before the turn.
TEST(ExifOrientation, TurnedPhotoPassesNoRowsOnWhileDrawn)
{
    test::PictureFolder folder;
    const QByteArray jpeg = withApp1(test::encode(quarters(), "JPG", 95), exifBody(6, false));
    int calls = 0;
    LoadControl control;
    // Counts each call made while rows are passed on during drawing.
    control.rowsFinished = [&calls](colour::PixelView, int) { ++calls; };
    auto canvas = LoadPanelPicture(folder.write("photo.jpg", jpeg), true, colour::Rgb{}, control);
    ASSERT_TRUE(canvas) << canvas.error().message;
    // With the turn applied the callback must not run at all.
    EXPECT_EQ(calls, 0);
    // Same control, now without the turn; calls still holds zero from the first load, so any count
    // comes from this load.
    control.applyExifOrientation = false;
    canvas = LoadPanelPicture(folder.write("photo.jpg", jpeg), true, colour::Rgb{}, control);
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_GT(calls, 0) << "taken as stored, the rows are final as drawn";
}

// Damaged tags: each must load the photo as stored, never fail it.
struct DamagedCase {
    const char *what;
    QByteArray body;
    friend std::ostream &operator<<(std::ostream &out, const DamagedCase &c) { return out << c.what; }
};

QByteArray cut(const QByteArray &bytes, qsizetype length)
{
    // The first length bytes only.
    return bytes.first(length);
}

QByteArray patched(QByteArray bytes, qsizetype at, const QByteArray &with)
{
    // Overwrites bytes in place with as many bytes, so the body keeps its size and every other
    // offset.
    return bytes.replace(at, with.size(), with);
}

class DamagedExif : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedExif, ReadsAsUpright)
{
    test::PictureFolder folder;
    const QByteArray jpeg = withApp1(test::encode(quarters(), "JPG", 95), GetParam().body);
    auto canvas = LoadPanelPicture(folder.write("photo.jpg", jpeg), true, colour::Rgb{});
    ASSERT_TRUE(canvas) << canvas.error().message;
    // A damaged tag must act as no tag: landscape width and stored corners, not an error.
    EXPECT_EQ(canvas->width(), 1600);
    EXPECT_TRUE(cornersAre(*canvas, kAsStored));
}

// Offsets in exifBody(): TIFF header at 6, directory at 14, orientation entry at 28,
// its value at 36.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedExif,
    testing::Values(DamagedCase{"cut inside the orientation entry", cut(exifBody(6, false), 34)},
                    DamagedCase{"cut inside the TIFF header", cut(exifBody(6, true), 9)},
                    DamagedCase{"only the Exif header", cut(exifBody(6, false), 6)},
                    DamagedCase{"no byte order", patched(exifBody(6, false), 6, "XX")},
                    DamagedCase{"directory past the end", patched(exifBody(6, true), 10, "\x7F\0\0\0")},
                    DamagedCase{"two orientation values", patched(exifBody(6, true), 32, QByteArray("\0\0\0\2", 4))},
                    DamagedCase{"orientation 9", exifBody(9, false)},
                    DamagedCase{"orientation 0", exifBody(0, true)},
                    DamagedCase{"orientation as a long", patched(exifBody(6, false), 30, QByteArray("\4\0", 2))},
                    DamagedCase{"not Exif", QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33)}));

// A sideways photo fitted (not cropped) lands where the same scene stored upright does:
// the placement is worked out on the upright size and only then turned.
TEST(ExifOrientation, FittedSidewaysPhotoMatchesTheUprightOne)
{
    test::PictureFolder folder;
    const QByteArray jpeg = test::encode(test::noisePicture(37, 23), "JPG", 100);
    const QString stored = folder.write("stored.jpg", jpeg);
    QImageReader reader(stored);
    // Turns off Qt's own use of the tag, so the pixels come out as stored to build the expectation
    // from.
    reader.setAutoTransform(false);
    const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
    // Orientation 1 is left out because it needs no turn.
    for (int value = 2; value <= 8; ++value) {
        // The expected file is loaded with the same arguments, so the two canvases can differ only
        // in where the turn happened.
        auto canvas = LoadPanelPicture(folder.write("sideways.jpg", withApp1(jpeg, exifBody(quint16(value), false))),
                                             false, colour::Rgb{1, 2, 3});
        ASSERT_TRUE(canvas) << canvas.error().message;
        // The same turn by Qt, kept lossless.
        QImage upright = decoded;
        if (value >= 5)
            upright = upright.transformed(QTransform(0, 1, 1, 0, 0, 0));
        // Mirroring after the transpose gives the rest: 6 is transpose then mirrored columns, a
        // quarter clockwise; 8 is transpose then mirrored rows, a quarter anticlockwise; 7 mirrors
        // both.
        const bool mirrorColumns = value == 2 || value == 3 || value == 6 || value == 7;
        const bool mirrorRows = value == 3 || value == 4 || value == 7 || value == 8;
        upright = upright.mirrored(mirrorColumns, mirrorRows);
        // Saved as lossless PNG with no Exif tag, so the loader takes this picture as it is.
        auto expected = LoadPanelPicture(folder.write("upright.png", test::encode(upright, "PNG")), false,
                                               colour::Rgb{1, 2, 3});
        ASSERT_TRUE(expected);
        ASSERT_EQ(canvas->width(), expected->width()) << value;
        ASSERT_EQ(canvas->height(), expected->height()) << value;
        int worst = 0;
        // Every pixel is compared, not only the corners, so the placement of the whole picture
        // must agree.
        for (int y = 0; y < canvas->height(); ++y)
            for (int x = 0; x < canvas->width(); ++x) {
                const Bgr a = pixelAt(*canvas, x, y);
                const Bgr b = pixelAt(*expected, x, y);
                worst = std::max({worst, std::abs(a.red - b.red), std::abs(a.green - b.green),
                                  std::abs(a.blue - b.blue)});
            }
        EXPECT_LE(worst, 2) << "orientation " << value;
    }
}

// PNG and WebP carry Exif as a chunk of its own, TIFF header first; some writers put
// the JPEG segment's "Exif\0\0" before it.
enum class Container { Png, Webp, WebpWithExifHeader };

// Prints the container in failure messages and parameter listings, since the suites using it give
// no name generator.
std::ostream &operator<<(std::ostream &out, Container container)
{
    switch (container) {
    case Container::Png: return out << "PNG";
    case Container::Webp: return out << "WebP";
    case Container::WebpWithExifHeader: return out << "WebP, Exif header";
    }
    return out;
}

QString fileNameFor(Container container)
{
    return container == Container::Png ? QStringLiteral("photo.png") : QStringLiteral("photo.webp");
}

// `picture` in the container with `app1Body` (an APP1 segment's body, as exifBody()
// makes) as its Exif data; lossless, so the corners keep their colours.
QByteArray withExifChunk(Container container, const QImage &picture, const QByteArray &app1Body)
{
    // Drops the six-byte header when present, built with an explicit length because of its zero
    // bytes, so PNG and plain WebP get only the TIFF data; the third container keeps the header to
    // check that the loader skips it.
    const QByteArray tiff = app1Body.startsWith(QByteArrayView("Exif\0\0", 6)) ? app1Body.sliced(6) : app1Body;
    switch (container) {
    case Container::Png: return test::withPngExif(test::encode(picture, "PNG"), tiff);
    case Container::Webp: return test::withWebpExif(test::encode(picture, "WEBP", 100), picture.size(), tiff);
    case Container::WebpWithExifHeader:
        return test::withWebpExif(test::encode(picture, "WEBP", 100), picture.size(), app1Body);
    }
    return {};
}

// Shared by the three chunk suites, so each case runs once per container.
const auto kContainers = testing::Values(Container::Png, Container::Webp, Container::WebpWithExifHeader);

class ChunkOrientationTable : public testing::TestWithParam<std::tuple<Container, OrientationCase>> {};

TEST_P(ChunkOrientationTable, PhotoComesOutUpright)
{
    const auto &[container, c] = GetParam();
    test::PictureFolder folder;
    const QByteArray bytes = withExifChunk(container, quarters(), exifBody(quint16(c.value), c.bigEndian));
    auto canvas = LoadPanelPicture(folder.write(fileNameFor(container), bytes), true, colour::Rgb{});
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_TRUE(isUpright(*canvas, c));
}

// Orientation 1 is left out; the rest match the JPEG table, so a chunk must turn the picture just
// as an APP1 segment does.
INSTANTIATE_TEST_SUITE_P(
    AllEight, ChunkOrientationTable,
    testing::Combine(kContainers, testing::Values(OrientationCase{2, true, {kGreen, kRed, kWhite, kBlue}},
                                                  OrientationCase{3, false, {kWhite, kBlue, kGreen, kRed}},
                                                  OrientationCase{4, true, {kBlue, kWhite, kRed, kGreen}},
                                                  OrientationCase{5, false, {kRed, kBlue, kGreen, kWhite}},
                                                  OrientationCase{6, true, {kBlue, kRed, kWhite, kGreen}},
                                                  OrientationCase{6, false, {kBlue, kRed, kWhite, kGreen}},
                                                  OrientationCase{7, true, {kWhite, kGreen, kBlue, kRed}},
                                                  OrientationCase{8, false, {kGreen, kWhite, kRed, kBlue}})));

class ChunkOrientationSwitchedOff : public testing::TestWithParam<Container> {};

TEST_P(ChunkOrientationSwitchedOff, KeepsTheStoredRows)
{
    test::PictureFolder folder;
    const QByteArray bytes = withExifChunk(GetParam(), quarters(), exifBody(6, false));
    LoadControl control;
    control.applyExifOrientation = false;
    auto canvas = LoadPanelPicture(folder.write(fileNameFor(GetParam()), bytes), true, colour::Rgb{}, control);
    ASSERT_TRUE(canvas) << canvas.error().message;
    // As with JPEG, switching the turn off leaves a chunk's tag 6 unused.
    EXPECT_EQ(canvas->width(), 1600);
    EXPECT_TRUE(cornersAre(*canvas, kAsStored));
}

INSTANTIATE_TEST_SUITE_P(Containers, ChunkOrientationSwitchedOff, kContainers);

// The damaged tags of the JPEG table, as chunks: each loads the photo as stored.
class DamagedExifChunk : public testing::TestWithParam<std::tuple<Container, DamagedCase>> {};

TEST_P(DamagedExifChunk, ReadsAsUpright)
{
    const auto &[container, damaged] = GetParam();
    test::PictureFolder folder;
    const QByteArray bytes = withExifChunk(container, quarters(), damaged.body);
    auto canvas = LoadPanelPicture(folder.write(fileNameFor(container), bytes), true, colour::Rgb{});
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_EQ(canvas->width(), 1600);
    EXPECT_TRUE(cornersAre(*canvas, kAsStored));
}

// The JPEG list without the two-values and not-Exif cases; the cut to six bytes is named empty
// because withExifChunk strips exactly those six bytes for PNG and plain WebP, leaving no data.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedExifChunk,
    testing::Combine(kContainers,
                     testing::Values(DamagedCase{"cut inside the orientation entry", cut(exifBody(6, false), 34)},
                                     DamagedCase{"cut inside the TIFF header", cut(exifBody(6, true), 9)},
                                     DamagedCase{"empty", cut(exifBody(6, false), 6)},
                                     DamagedCase{"no byte order", patched(exifBody(6, false), 6, "XX")},
                                     DamagedCase{"directory past the end", patched(exifBody(6, true), 10, "\x7F\0\0\0")},
                                     DamagedCase{"orientation 9", exifBody(9, false)},
                                     DamagedCase{"orientation as a long", patched(exifBody(6, false), 30, QByteArray("\4\0", 2))})));

// A WebP whose chunk list lies about sizes: the walk stays inside the file and the
// photo loads as stored (or fails with a message if its picture chunk is lost).
QByteArray patchedLittleEndian(QByteArray bytes, qsizetype at, quint32 value)
{
    // Writes the value low byte first over four bytes, as RIFF sizes are stored: 0xFFFFFFF0
    // becomes F0 FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i) & 0xFF);
    return bytes;
}

TEST(WebpExifChunk, DamagedChunkListNeverTurnsOrCrashes)
{
    test::PictureFolder folder;
    const QByteArray webp = withExifChunk(Container::Webp, quarters(), exifBody(6, false));
    // The last "EXIF" in the file is taken as the chunk's four-letter code; its size follows four
    // bytes later.
    const qsizetype exifChunk = webp.lastIndexOf("EXIF");
    const struct {
        const char *what;
        QByteArray bytes;
        // Whether a loaded canvas must be portrait, that is whether the Exif tag was still found.
        bool turned;
    } cases[] = {
        {"EXIF chunk longer than the file", patchedLittleEndian(webp, exifChunk + 4, 0xFFFFFFF0u), true},
        {"VP8X chunk longer than the file", patchedLittleEndian(webp, 16, 0xFFFFFFF0u), false},
        {"RIFF size zero", patchedLittleEndian(webp, 4, 0), false},
        {"RIFF size past the end", patchedLittleEndian(webp, 4, 0xFFFFFFFFu), true},
        {"cut inside the EXIF chunk header", webp.first(exifChunk + 6), false},
        {"simple file with an EXIF chunk", QByteArray(webp).replace(12, 4, "JUNK"), false},
    };
    for (const auto &c : cases) {
        auto canvas = LoadPanelPicture(folder.write("photo.webp", c.bytes), true, colour::Rgb{});
        // Any case may fail instead, as long as it says why.
        if (!canvas) {
            EXPECT_FALSE(canvas.error().message.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(canvas->width(), c.turned ? 1200 : 1600) << c.what;
    }
}

// A HEIF file's own turns are applied once: the Exif tag a phone writes beside them
// says the same turn again and must not be applied on top.
TEST(HeifOrientation, OwnTurnsAppliedOnceWhateverTheExifTagSays)
{
    test::PictureFolder folder;
    // A HEIF picture with its own turn 6 plus an Exif tag 6; applying both would turn it half a
    // turn and give a landscape canvas.
    const QByteArray heic = test::heifPicture(quarters(), false, 6, exifBody(6, false));
    if (heic.isEmpty())
        GTEST_SKIP() << "no HEVC encoder here";
    // Whether the Exif switch is on or off, the result is the one quarter turn: 1200 wide with the
    // corners of orientation 6.
    for (const bool apply : {true, false}) {
        LoadControl control;
        control.applyExifOrientation = apply;
        auto canvas = LoadPanelPicture(folder.write("photo.heic", heic), true, colour::Rgb{}, control);
        ASSERT_TRUE(canvas) << canvas.error().message;
        EXPECT_EQ(canvas->width(), 1200);
        EXPECT_TRUE(cornersAre(*canvas, Corners{kBlue, kRed, kWhite, kGreen})) << "applying Exif: " << apply;
    }
}

} // namespace
} // namespace intake
