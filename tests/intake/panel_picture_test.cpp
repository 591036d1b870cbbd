// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/panel_picture.h"

#include "picture_files.h"

#include <QFile>
#include <QtEndian>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <ostream>
#include <string>
#include <string_view>

namespace intake {
namespace {

using test::Bgr;
using test::encode;
using test::pixelAt;
using test::solidPicture;

// The background colour handed to every load, in red, green, blue order; only the fit tests ever
// show it, in the bands around the picture.
constexpr colour::Rgb kBlue{0, 0, 255};
// The same blue as kBlue, in the canvas's byte order of blue, green, red. Comparing it with the
// bytes of the canvas shows that the loader swaps the channels.
constexpr Bgr kBlueBgr{255, 0, 0};
// Pure red in the canvas's blue, green, red byte order. Most tests expect this colour because they
// load a red picture.
constexpr Bgr kRedBgr{0, 0, 255};

// What libjpeg says, as a load reports it.
std::string jpegError(int code, const std::string &text)
{
    // Builds the text a failed JPEG load carries from libjpeg's message code and its message text.
    // The tests pass the JERR_ or JWRN_ constants, so the expected number follows the library's
    // own table.
    return "JPEG error #" + std::to_string(code) + " (" + text + ")";
}

// A decoding failure as it reaches the caller: naming the file (%s).
std::string aboutFile(const std::string &what)
{
    // Leaves "%s" in place of the path; RejectsFile swaps in the full path of the file it wrote,
    // since that path is only known at run time.
    return "Cannot read picture \"%s\": " + what;
}

// Every test gets its own PictureFolder. write(name, bytes) stores the bytes under that name and
// returns the full path that the test hands to LoadPanelPicture.
class LoadPanelPictureTest : public testing::Test {
protected:
    // path(name) gives a path in this folder without writing a file; MissingFileGivesSystemReason
    // relies on that.
    test::PictureFolder folder;
};

// Every row of `canvas` in [firstRow, endRow) is `colour`, give or take `tolerance`.
testing::AssertionResult rowsAre(const colour::Image &canvas, int firstRow, int endRow, Bgr colour,
                                 int tolerance = 0)
{
    // With the default tolerance of 0, every channel must match exactly. Lossy formats pass a few
    // steps of slack.
    const auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    // An empty range (firstRow >= endRow) checks nothing and succeeds. Each row is scanned across
    // the whole canvas width, and the first pixel that differs ends the check, naming its
    // coordinates and channels.
    for (int y = firstRow; y < endRow; ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Bgr p = pixelAt(canvas, x, y);
            if (!near(p.blue, colour.blue) || !near(p.green, colour.green) || !near(p.red, colour.red))
                return testing::AssertionFailure() << "pixel " << x << "," << y << " is (blue, green, red) "
                                                   << int(p.blue) << ", " << int(p.green) << ", " << int(p.red);
        }
    // Reached only when every pixel in the range matched.
    return testing::AssertionSuccess();
}

// The bytes are a BMP but the name ends in .png, so the loader must go by the content. 800 x 600
// is 4:3 and doubles exactly to 1600 x 1200, so no row is a band or an edge and no tolerance is
// needed.
TEST_F(LoadPanelPictureTest, BitmapUnderPngNameLoadsByContent)
{
    const QString name = folder.write("screenshot.png", encode(solidPicture(800, 600, Qt::red), "BMP"));
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_EQ(canvas->width(), 1600);
    EXPECT_EQ(canvas->height(), 1200);
    EXPECT_TRUE(rowsAre(*canvas, 0, 1200, kRedBgr));
}

// A .jpg name sends the bytes to libjpeg without sniffing the content, unlike a .png name.
// libjpeg's "not a JPEG file" message comes back whole, with the first two bytes of the bitmap it
// found.
TEST_F(LoadPanelPictureTest, BitmapUnderJpegNameFailsWithJpegError)
{
    const QString name = folder.write("photo.jpg", encode(solidPicture(800, 600, Qt::red), "BMP"));
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_FALSE(canvas);
    EXPECT_EQ(canvas.error().message,
              "Cannot read picture \"" + name.toStdString() + "\": " +
                  jpegError(JERR_NO_SOI, "Not a JPEG file: starts with 0x42 0x4d"));
}

// A red 64 x 48 picture as Qt writes it in `format`, or the hand-made GIF.
QByteArray redPicture(const char *format)
{
    // Qt has no GIF writer, so the GIF comes ready-made from the test helpers. Every other format
    // goes through encode.
    if (std::string_view(format) == "GIF")
        return test::redGif();
    // 64 x 48 is 4:3, so the picture fills the landscape canvas with no band.
    return encode(solidPicture(64, 48, Qt::red), format);
}

// One picture format saved under one file name. operator<< lets gtest show the case by its file
// name when it fails.
struct FormatCase {
    const char *fileName;
    const char *format;
    friend std::ostream &operator<<(std::ostream &out, const FormatCase &c) { return out << c.fileName; }
};

// Joins the temporary folder with a FormatCase parameter.
class LoadsFormat : public LoadPanelPictureTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(LoadsFormat, FillsCanvasWithThePicture)
{
    const FormatCase &c = GetParam();
    // The bytes are encoded as c.format whatever the file name says, so the cases below can hide
    // one format behind another's extension.
    const QString name = folder.write(c.fileName, redPicture(c.format));
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    // The product takes either orientation of the canvas: 1600 x 1200 = 1200 x 1600 = 1,920,000
    // pixels.
    EXPECT_EQ(canvas->width() * canvas->height(), 1600 * 1200);
    // Lossy WebP stores colour at half resolution and pure red a few steps off.
    const int loss = std::string_view(c.format) == "JPG" ? 2 : std::string_view(c.format) == "WEBP" ? 4 : 0;
    // Tolerance 2 for JPEG, 4 for WebP and 0 for the lossless formats. The whole canvas is
    // checked, edges included.
    EXPECT_TRUE(rowsAre(*canvas, 0, canvas->height(), kRedBgr, loss));
}

std::string fileNameTestName(std::string name)
{
    // gtest accepts only letters, digits and underscores in test names, so "jpeg-inside.png"
    // becomes "jpeg_inside_png". Case is kept, so "a.bmp" and "a.BMP" stay distinct as a_bmp and
    // a_BMP.
    std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
    return name;
}

// The first group checks that extensions match in any case (a.BMP, a.Tiff, a.Webp). The second
// group stores one format under another's name, and even an .svg name holding TIFF bytes must load
// by content.
INSTANTIATE_TEST_SUITE_P(
    Extensions, LoadsFormat,
    testing::Values(FormatCase{"a.bmp", "BMP"}, FormatCase{"a.BMP", "BMP"}, FormatCase{"a.jpg", "JPG"},
                    FormatCase{"a.JPG", "JPG"}, FormatCase{"a.jpeg", "JPG"}, FormatCase{"a.png", "PNG"},
                    FormatCase{"a.gif", "GIF"}, FormatCase{"a.tif", "TIFF"}, FormatCase{"a.tiff", "TIFF"},
                    FormatCase{"a.Tiff", "TIFF"}, FormatCase{"a.ico", "ICO"}, FormatCase{"a.webp", "WEBP"},
                    FormatCase{"a.Webp", "WEBP"},
                    // By content: any of these formats under any of these names.
                    FormatCase{"jpeg-inside.png", "JPG"}, FormatCase{"png-inside.gif", "PNG"},
                    FormatCase{"gif-inside.tif", "GIF"}, FormatCase{"tiff-inside.svg", "TIFF"},
                    FormatCase{"webp-inside.png", "WEBP"}, FormatCase{"png-inside.webp", "PNG"}),
    [](const testing::TestParamInfo<FormatCase> &param) { return fileNameTestName(param.param.fileName); });

// av1 picks the AV1 encoder (for .avif) instead of HEVC (for .heic and .heif) when
// test::heifPicture builds the file.
struct HeifCase {
    const char *fileName;
    bool av1;
    friend std::ostream &operator<<(std::ostream &out, const HeifCase &c) { return out << c.fileName; }
};

class LoadsHeif : public LoadPanelPictureTest, public testing::WithParamInterface<HeifCase> {};

// A portrait photo lands on the portrait canvas in its own colour.
TEST_P(LoadsHeif, FillsCanvasWithThePicture)
{
    // A 48 x 64 portrait picture; scaled by 25 it becomes exactly 1200 x 1600. An empty result
    // means libheif could not encode this format here, and the test is skipped rather than failed.
    const QByteArray bytes = test::heifPicture(solidPicture(48, 64, Qt::red), GetParam().av1);
    if (bytes.isEmpty())
        GTEST_SKIP() << "this libheif has no encoder for the format";
    // The extension is the only thing that differs between cases; a.HEIF checks that upper case
    // works.
    auto canvas = LoadPanelPicture(folder.write(GetParam().fileName, bytes), true, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_EQ(canvas->width(), 1200);
    EXPECT_EQ(canvas->height(), 1600);
    // Colour is stored as YCbCr at half resolution: pure red comes back a few steps off.
    EXPECT_TRUE(rowsAre(*canvas, 0, canvas->height(), kRedBgr, 8));
}

// The suite shares the Extensions prefix with LoadsFormat. gtest tells them apart by their fixture
// names.
INSTANTIATE_TEST_SUITE_P(Extensions, LoadsHeif,
                         testing::Values(HeifCase{"a.heic", false}, HeifCase{"a.HEIF", false},
                                         HeifCase{"a.avif", true}),
                         [](const testing::TestParamInfo<HeifCase> &param) {
                             return fileNameTestName(param.param.fileName);
                         });

// Not HEIF at all, or a HEIF file cut short: libheif's own words after ours.
TEST_F(LoadPanelPictureTest, DamagedHeifSaysSo)
{
    // A noise picture compresses poorly, so cutting the file at half its size lands inside the
    // coded data and not in padding.
    const QByteArray whole = test::heifPicture(test::noisePicture(64, 48), false);
    if (whole.isEmpty())
        GTEST_SKIP() << "this libheif has no HEVC encoder";
    // Four inputs under a .heic name: PNG bytes, half the file, its first 40 bytes, and nothing at
    // all. The PNG case shows that a .heic name is not sniffed for other formats.
    for (const QByteArray &bytes : {redPicture("PNG"), whole.first(whole.size() / 2), whole.first(40), QByteArray()}) {
        const QString name = folder.write("a.heic", bytes);
        auto canvas = LoadPanelPicture(name, true, kBlue);
        ASSERT_FALSE(canvas) << bytes.size() << " bytes";
        // Only this prefix is compared, because libheif's own words follow it and are not fixed by
        // this test.
        const std::string prefix = "Cannot read picture \"" + name.toStdString() + "\": HEIF image is not valid";
        EXPECT_EQ(canvas.error().message.substr(0, prefix.size()), prefix) << canvas.error().message;
    }
}

// bytes is a function pointer, so each case builds its JPEG only when it runs. expected is in the
// canvas's blue, green, red order.
struct JpegColourCase {
    const char *name;
    // A captureless lambda converts to this plain function pointer, which lets the cases below be
    // written inline.
    QByteArray (*bytes)();
    Bgr expected;
    friend std::ostream &operator<<(std::ostream &out, const JpegColourCase &c) { return out << c.name; }
};

class JpegColourSpaces : public LoadPanelPictureTest, public testing::WithParamInterface<JpegColourCase> {};

TEST_P(JpegColourSpaces, GiveTheirColour)
{
    const JpegColourCase &c = GetParam();
    auto canvas = LoadPanelPicture(folder.write("colour.jpg", c.bytes()), true, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    // Tolerance 2 covers rounding in libjpeg's colour conversion.
    EXPECT_TRUE(rowsAre(*canvas, 0, canvas->height(), c.expected, 2));
}

// Covers single-channel grey and four-channel Adobe CMYK JPEGs; each must come out as plain colour
// on the canvas.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegColourSpaces,
    testing::Values(
        JpegColourCase{"grey", [] { return encode(solidPicture(40, 30, QColor(100, 100, 100)).convertToFormat(
                                                      QImage::Format_Grayscale8), "JPG", 95); },
                       Bgr{100, 100, 100}},
        JpegColourCase{"cmyk_red", [] { return test::adobeCmykJpeg(40, 30, 0, 255, 255, 0); }, Bgr{0, 0, 255}},
        JpegColourCase{"cmyk_grey", [] { return test::adobeCmykJpeg(40, 30, 0, 0, 0, 128); }, Bgr{127, 127, 127}}),
    [](const testing::TestParamInfo<JpegColourCase> &param) { return std::string(param.param.name); });

// 400 x 300 scales by 4 to 1600 x 1200. The 200-wide red rectangle then covers canvas columns 0 to
// 799, and the rest shows what the drawing is rendered onto.
TEST_F(LoadPanelPictureTest, SvgIsRenderedAtItsOwnSizeOntoWhite)
{
    // A raw string literal is passed as the file content; write evidently accepts text as well as
    // bytes.
    const QString name = folder.write("drawing.svg", R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">
  <rect x="0" y="0" width="200" height="300" fill="#ff0000"/>
</svg>)");
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_EQ(canvas->width(), 1600); // 400 x 300 is 4:3
    // (100, 600) lies inside the scaled rectangle.
    EXPECT_EQ(pixelAt(*canvas, 100, 600), kRedBgr);
    // (1500, 600) lies in the right half, which the drawing leaves empty. It is white, not kBlue,
    // so the background colour does not show through an SVG's empty areas.
    EXPECT_EQ(pixelAt(*canvas, 1500, 600), (Bgr{255, 255, 255}));
}

// A file that must fail, with the exact message expected.
struct FailureCase {
    const char *fileName;
    QByteArray (*bytes)();
    // Only the first "%s" and the first "%n" are replaced, which is all any case below uses.
    std::string message; // with %s for the file's full path, %n for its size in bytes
    friend std::ostream &operator<<(std::ostream &out, const FailureCase &c) { return out << c.fileName; }
};

class RejectsFile : public LoadPanelPictureTest, public testing::WithParamInterface<FailureCase> {};

// The message must match in full after the path and the byte count are filled in.
TEST_P(RejectsFile, WithClearMessage)
{
    const FailureCase &c = GetParam();
    const QByteArray bytes = c.bytes();
    const QString name = folder.write(c.fileName, bytes);
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_FALSE(canvas);
    std::string want = c.message;
    // find returns the first occurrence, and npos leaves a message without the placeholder as it
    // is.
    if (const auto at = want.find("%s"); at != std::string::npos)
        want.replace(at, 2, name.toStdString());
    if (const auto at = want.find("%n"); at != std::string::npos)
        want.replace(at, 2, std::to_string(bytes.size()));
    EXPECT_EQ(canvas.error().message, want);
}

// Cuts a file to at most length bytes. std::min keeps first() from being asked for more bytes than
// exist, for inputs shorter than the cut.
QByteArray cut(const QByteArray &bytes, qsizetype length)
{
    return bytes.first(std::min(length, bytes.size()));
}

// Changes only the low byte of the BMP's info-header size field, the little-endian 32-bit value
// that follows the 14-byte file header.
QByteArray damagedBitmap()
{
    QByteArray bytes = redPicture("BMP");
    bytes[14] = char(0x7F); // an unknown header size
    return bytes;
}

// A JPEG whose frame header (after its FF C0 marker) claims another size.
QByteArray jpegClaimingSize(QByteArray bytes, int width, int height)
{
    // FF C0 starts a baseline frame header and FF C2 a progressive one. Baseline is tried first,
    // since Qt's encoder writes that.
    qsizetype frame = bytes.indexOf("\xFF\xC0");
    if (frame < 0)
        frame = bytes.indexOf("\xFF\xC2"); // progressive
    // In the frame header, the marker (2 bytes), the length (2) and the sample precision (1) come
    // first, so the big-endian height starts 5 bytes after the marker and the width 7 bytes after
    // it.
    qToBigEndian<quint16>(quint16(height), bytes.data() + frame + 5);
    qToBigEndian<quint16>(quint16(width), bytes.data() + frame + 7);
    return bytes;
}

// Reported when the content matches no known format. Empty files and plain text under .png, and
// short or empty .webp files, all end here.
const std::string kNoPicture = aboutFile("The file holds no BMP, GIF, JPEG, PNG, TIFF, WebP or SVG picture");
// A libjpeg warning code (JWRN_) that the loader reports as a failure, not as a loaded but partly
// grey picture.
const std::string kPrematureEnd = aboutFile(jpegError(JWRN_JPEG_EOF, "Premature end of JPEG file"));

// An empty drawing that only declares its size, so nothing but the size check can reject it.
QByteArray hugeSvg(int width, int height)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\"/>")
        .arg(width)
        .arg(height)
        .toUtf8();
}

// The extension is checked before the content: "a.xyz" holds a good PNG and still fails. An empty
// file fails differently per extension: libjpeg's error for .jpg, the bitmap and icon decoders'
// for .bmp and .ico, and kNoPicture for the sniffed .png and .webp names.
INSTANTIATE_TEST_SUITE_P(
    Failures, RejectsFile,
    testing::Values(
        FailureCase{"a.xyz", [] { return redPicture("PNG"); }, aboutFile("Unknown picture file extension (.xyz)")},
        FailureCase{"a.Jxl", [] { return redPicture("PNG"); }, aboutFile("Unknown picture file extension (.Jxl)")},
        FailureCase{"no-extension", [] { return redPicture("PNG"); }, aboutFile("Unknown picture file extension (.)")},
        FailureCase{"a.emf", [] { return QByteArray("\x01\x00\x00\x00", 4); },
                    aboutFile("Metafile pictures (.emf) cannot be converted")},
        FailureCase{"a.WMF", [] { return QByteArray("\xD7\xCD\xC6\x9A"); },
                    aboutFile("Metafile pictures (.WMF) cannot be converted")},
        FailureCase{"empty.jpg", [] { return QByteArray(); }, aboutFile(jpegError(JERR_INPUT_EMPTY, "Empty input file"))},
        FailureCase{"empty.bmp", [] { return QByteArray(); }, aboutFile("Bitmap image is not valid")},
        FailureCase{"empty.png", [] { return QByteArray(); }, kNoPicture},
        FailureCase{"empty.ico", [] { return QByteArray(); }, aboutFile("Icon image is not valid")},
        FailureCase{"text.png", [] { return QByteArray("just some words"); }, kNoPicture},
        FailureCase{"damaged.bmp", damagedBitmap, aboutFile("Bitmap image is not valid")},
        FailureCase{"damaged-bmp.png", damagedBitmap, aboutFile("Bitmap image is not valid")},
        FailureCase{"png-inside.bmp", [] { return redPicture("PNG"); }, aboutFile("Bitmap image is not valid")},
        FailureCase{"cut.png", [] { return cut(encode(test::noisePicture(64, 48), "PNG"), 200); },
                    aboutFile("PNG image is not valid (file ends early)")},
        FailureCase{"cut.gif", [] { return cut(test::redGif(), 20); }, aboutFile("GIF image is not valid")},
        FailureCase{"cut.tif", [] { return cut(redPicture("TIFF"), 12); },
                    aboutFile("TIFF image is not valid (TIFFFetchDirectory: foo: Can not read TIFF directory count; "
                              "TIFFReadDirectory: Failed to read directory at offset 9224)")},
        FailureCase{"cut-header.webp", [] { return cut(redPicture("WEBP"), 11); }, kNoPicture},
        FailureCase{"empty.webp", [] { return QByteArray(); }, kNoPicture},
        FailureCase{"damaged.webp", [] { QByteArray bytes = redPicture("WEBP");
                                         // Keeps the 12-byte RIFF header and the first chunk's
                                         // 8-byte header, so the file is still recognised as WebP,
                                         // then overwrites the 8 bytes that follow.
                                         return bytes.replace(20, 8, QByteArray(8, '\x55')); },
                    aboutFile("WebP image is not valid")},
        FailureCase{"cut-header.jpg", [] { return cut(redPicture("JPG"), 100); }, kPrematureEnd},
        // Cut inside the picture's data: libjpeg would fill the rest with grey.
        FailureCase{"cut-data.jpg", [] { const QByteArray whole = encode(test::noisePicture(64, 48), "JPG");
                                         // 200 bytes short of the end cuts into the coded data of
                                         // a noise picture. libjpeg's premature-end warning must
                                         // fail the load, not leave grey rows.
                                         return cut(whole, whole.size() - 200); }, kPrematureEnd},
        FailureCase{"cut-data-progressive.jpg", [] { const QByteArray whole = test::progressiveJpeg(test::noisePicture(64, 48));
                                                     return cut(whole, whole.size() - 200); }, kPrematureEnd},
        // A tiny file that claims a giant size fails before a giant buffer is made.
        FailureCase{"huge.jpg", [] { return jpegClaimingSize(redPicture("JPG"), 30000, 30000); },
                    aboutFile(jpegError(JWRN_HIT_MARKER, "Corrupt JPEG data: premature end of data segment"))},
        FailureCase{"huge-progressive.jpg",
                    [] { return jpegClaimingSize(test::progressiveJpeg(solidPicture(64, 48, Qt::red)), 30000, 30000); },
                    aboutFile("Picture claims 30000 x 30000 pixels, more than its %n bytes can hold")},
        FailureCase{"huge.png", [] { return test::pngClaimingSize(redPicture("PNG"), 30000, 30000); },
                    aboutFile("PNG image is not valid (Not enough image data)")},
        FailureCase{"huge-interlaced.png",
                    [] { return test::pngClaimingSize(test::interlacedPng(solidPicture(64, 48, Qt::red)), 30000, 30000); },
                    aboutFile("Picture claims 30000 x 30000 pixels, more than its %n bytes can hold")},
        // Beyond the memory of any machine we run on.
        FailureCase{"huge.svg", [] { return hugeSvg(1000000, 1000000); },
                    aboutFile("Picture is too large (1000000 x 1000000 pixels)")},
        FailureCase{"scan-bomb.jpg",
                    [] { return test::repeatFirstScan(test::progressiveJpeg(test::noisePicture(64, 48)), 200); },
                    aboutFile("JPEG file has more than 100 scans")},
        FailureCase{"bad.svg", [] { return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\""); },
                    aboutFile("SVG drawing is not valid")},
        FailureCase{"no-size.svg",
                    [] { return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0\"/>"); },
                    aboutFile("Picture has no pixels (0 x 0)")}),
    [](const testing::TestParamInfo<FailureCase> &param) { return fileNameTestName(param.param.fileName); });

// A lossy WebP cut short inside its data must fail, never load with the missing rows
// blank.
TEST_F(LoadPanelPictureTest, CutShortWebpFailsInsteadOfLoadingHalfBlank)
{
    // Dropping the last 100 bytes of a noise WebP cuts into its coded data. The loader must report
    // this as invalid, not load the picture with its missing rows blank.
    const QByteArray whole = encode(test::noisePicture(64, 48), "WEBP");
    const QByteArray bytes = whole.first(whole.size() - 100);
    const QString name = folder.write("cut.webp", bytes);
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_FALSE(canvas);
    EXPECT_EQ(canvas.error().message, "Cannot read picture \"" + name.toStdString() + "\": WebP image is not valid");
}

TEST_F(LoadPanelPictureTest, MissingFileGivesSystemReason)
{
    // path() writes nothing, so the open fails. The message begins "Cannot open file", not "Cannot
    // read picture", and carries the system's reason.
    const QString name = folder.path("missing.png");
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_FALSE(canvas);
    EXPECT_EQ(canvas.error().message,
              "Cannot open file \"" + name.toStdString() + "\". No such file or directory");
}

// At exactly the canvas size, in either orientation and in both crop modes, the picture must be
// copied unchanged, alpha byte included.
TEST_F(LoadPanelPictureTest, ExactSizesArePlacedPixelForPixel)
{
    for (const QSize size : {QSize(1600, 1200), QSize(1200, 1600)}) {
        for (const bool crop : {true, false}) {
            const QImage picture = test::noisePicture(size.width(), size.height(), 5);
            const QString name = folder.write("exact.png", encode(picture, "PNG"));
            auto canvas = LoadPanelPicture(name, crop, kBlue);
            ASSERT_TRUE(canvas) << canvas.error().message;
            ASSERT_EQ(canvas->width(), size.width());
            ASSERT_EQ(canvas->height(), size.height());
            for (int y = 0; y < size.height(); ++y) {
                // Canvas bytes run blue, green, red, alpha. Rebuilding them as alpha<<24 | red<<16
                // | green<<8 | blue gives Qt's QRgb value, which can be compared with the source
                // scan line.
                const std::uint8_t *row = canvas->row(y);
                const auto *want = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
                for (int x = 0; x < size.width(); ++x)
                    ASSERT_EQ((QRgb(row[4 * x + 3]) << 24 | QRgb(row[4 * x + 2]) << 16 |
                               QRgb(row[4 * x + 1]) << 8 | row[4 * x]),
                              want[x])
                        << x << "," << y;
            }
        }
    }
}

// Fitting 3000 x 2000 into 1600 x 1200 scales by 1600/3000, so the picture is 1066.67, rounded to
// 1067 rows high. That leaves 133 background rows: 66 above and 67 below, so the odd row goes to
// the bottom.
TEST_F(LoadPanelPictureTest, FitLeavesBackgroundBandsOddRowAtBottom)
{
    const QString name = folder.write("wide.png", encode(solidPicture(3000, 2000, Qt::red), "PNG"));
    auto canvas = LoadPanelPicture(name, false, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_TRUE(rowsAre(*canvas, 0, 66, kBlueBgr));
    EXPECT_TRUE(rowsAre(*canvas, 66, 1133, kRedBgr));
    EXPECT_TRUE(rowsAre(*canvas, 1133, 1200, kBlueBgr));
    // Byte 3 is the alpha of the top-left pixel, which lies in a band. Background pixels are fully
    // opaque.
    EXPECT_EQ(canvas->data()[3], 0xFF);
}

// A 3200 x 2400 one-pixel checkerboard halves exactly to the canvas. Each output pixel covers two
// black and two white pixels, so averaging gives 127.5, which is 127 or 128 after rounding. Point
// sampling would give pure black or white instead.
TEST_F(LoadPanelPictureTest, ReductionAveragesFineDetailToGrey)
{
    QImage checkerboard(3200, 2400, QImage::Format_RGB32);
    for (int y = 0; y < checkerboard.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(checkerboard.scanLine(y));
        for (int x = 0; x < checkerboard.width(); ++x)
            row[x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    const QString name = folder.write("checkerboard.png", encode(checkerboard, "PNG"));
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    for (int y = 0; y < canvas->height(); ++y)
        for (int x = 0; x < canvas->width(); ++x) {
            const Bgr p = pixelAt(*canvas, x, y);
            ASSERT_TRUE(p.red == 127 || p.red == 128) << x << "," << y << ": " << int(p.red);
            ASSERT_TRUE(p.red == p.green && p.green == p.blue);
        }
}

// A fully transparent red pixel must stay red. It is not blended with the blue background and its
// colour is not zeroed, so colour is kept separately from alpha, not premultiplied.
TEST_F(LoadPanelPictureTest, TransparentPixelsKeepTheirOwnColour)
{
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0, 0)); // red, fully transparent
    const QString name = folder.write("clear.png", encode(picture, "PNG"));
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_TRUE(rowsAre(*canvas, 0, 1200, kRedBgr));
}

// The streamed JPEG decode, which skips rows and columns nobody sees, must draw what a
// plain full decode of the same file draws.
struct JpegCropCase {
    // The picture size to encode and how it is placed; progressive picks test::progressiveJpeg
    // over Qt's baseline encoder.
    int width, height;
    bool crop;
    bool progressive = false;
    friend std::ostream &operator<<(std::ostream &out, const JpegCropCase &c)
    {
        return out << c.width << "x" << c.height << (c.crop ? " crop" : " fit")
                   << (c.progressive ? " progressive" : "");
    }
};

class JpegMatchesFullDecode : public LoadPanelPictureTest, public testing::WithParamInterface<JpegCropCase> {};

// A smooth gradient with one dark ellipse compresses with small JPEG error, so the two decodes
// below can be compared within a few steps. Noise would make that far harder.
QImage smoothPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::yellow);
    gradient.setColorAt(0.5, Qt::darkMagenta);
    gradient.setColorAt(1, Qt::cyan);
    painter.fillRect(picture.rect(), gradient);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPoint(width / 3, height / 3), width / 8, height / 8);
    return picture;
}

TEST_P(JpegMatchesFullDecode, WithinRoundingOfIdct)
{
    const JpegCropCase &c = GetParam();
    // The same picture goes through both paths. The streamed path reads the JPEG with libjpeg; the
    // full path loads Qt's decode of it, saved as lossless PNG.
    const QImage picture = smoothPicture(c.width, c.height);
    const QByteArray jpeg = c.progressive ? test::progressiveJpeg(picture) : encode(picture, "JPG", 90);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(jpeg, "JPG"));
    auto streamed = LoadPanelPicture(folder.write("photo.jpg", jpeg), c.crop, kBlue);
    auto full = LoadPanelPicture(folder.write("photo.png", encode(decoded, "PNG")), c.crop, kBlue);
    ASSERT_TRUE(streamed) << streamed.error().message;
    ASSERT_TRUE(full) << full.error().message;
    // Both canvases follow the same orientation rule, so only the widths are checked before
    // comparing every byte of the full canvas.
    ASSERT_EQ(streamed->width(), full->width());
    int worst = 0;
    // The bound is the largest difference over every byte, alpha included.
    for (int i = 0; i < full->width() * full->height() * 4; ++i)
        worst = std::max(worst, std::abs(int(streamed->data()[i]) - int(full->data()[i])));
    // Cropping lets libjpeg upsample colour at the cut edge without its neighbour.
    EXPECT_LE(worst, 3);
}

// Filling 1600 x 1200, the 1700 x 1250 photo scales by 1200/1250 = 0.96 to 1632 x 1200, so 32
// columns fall outside. The 700 x 500 photo is enlarged by 2.4 to 1680 x 1200, and 80 columns are
// cut.
INSTANTIATE_TEST_SUITE_P(Placements, JpegMatchesFullDecode,
                         testing::Values(JpegCropCase{1700, 1250, true},  // reduced, columns cut
                                         JpegCropCase{1250, 1700, true},  // reduced, rows cut
                                         JpegCropCase{1250, 1700, false}, // reduced whole
                                         JpegCropCase{1700, 1250, true, true},
                                         JpegCropCase{700, 500, true}));  // enlarged and cut

// Photos of phone cameras (48 to 108 MP) are far beyond what the old whole-picture
// limit let through; a JPEG is streamed, so it has no size limit of its own.
TEST_F(LoadPanelPictureTest, JpegBeyondFortyMegapixelsLoads)
{
    // 8000 x 6000 is 48 megapixels. The JPEG is written straight to its path through the test
    // helper, not through folder.write.
    const QString name = folder.path("phone.jpg");
    test::writeSolidJpeg(name, 8000, 6000, Qt::red);
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    // 8000 x 6000 is 4:3, so every canvas row is red, within JPEG rounding.
    EXPECT_TRUE(rowsAre(*canvas, 0, 1200, kRedBgr, 2));
}

// Above Qt's own default ceiling (128 MB of pixels here), within the machine's memory.
TEST_F(LoadPanelPictureTest, PngBeyondQtDefaultCeilingLoads)
{
    // 6000 x 6000 pixels at 4 bytes each take 144,000,000 bytes, more than Qt's default 128 MB
    // allocation limit for image reading.
    const QString name = folder.write("large.png", encode(solidPicture(6000, 6000, Qt::red), "PNG", 80));
    auto canvas = LoadPanelPicture(name, true, kBlue);
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_TRUE(rowsAre(*canvas, 0, 1600, kRedBgr));
}

TEST_F(LoadPanelPictureTest, InterlacedPngGivesTheSameCanvasAsAPlainOne)
{
    // An interlaced PNG is decoded in seven passes; once placed on the canvas, the result must
    // equal the plain file's byte for byte.
    const QImage picture = test::noisePicture(1700, 1250, 9);
    auto interlaced = LoadPanelPicture(folder.write("interlaced.png", test::interlacedPng(picture)), true, kBlue);
    auto plain = LoadPanelPicture(folder.write("plain.png", encode(picture, "PNG")), true, kBlue);
    ASSERT_TRUE(interlaced) << interlaced.error().message;
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_TRUE(std::equal(plain->data(), plain->data() + std::size_t(plain->width()) * plain->height() * 4,
                           interlaced->data()));
}

TEST_F(LoadPanelPictureTest, ProgressiveJpegWithSomeRepeatedScansStillLoads)
{
    // 20 repeats of the first scan stay under the 100-scan limit that rejects scan-bomb.jpg, so
    // the load succeeds and the colour is still right.
    const QByteArray bytes = test::repeatFirstScan(test::progressiveJpeg(solidPicture(64, 48, Qt::red)), 20);
    std::vector<std::string> warnings;
    LoadControl control;
    control.warning = [&](const std::string &text) { warnings.push_back(text); };
    // LoadControl is optional: the four-argument call takes the warning and stop hooks and the
    // threading choice.
    auto canvas = LoadPanelPicture(folder.write("repeated.jpg", bytes), true, kBlue, control);
    ASSERT_TRUE(canvas) << canvas.error().message;
    EXPECT_TRUE(rowsAre(*canvas, 0, 1200, kRedBgr, 2));
}

// libpng's complaints reach the caller, naming the file, instead of stderr.
TEST_F(LoadPanelPictureTest, DecoderWarningsGoToTheCallerWithTheFileName)
{
    // The damaged tEXt chunk only draws a warning from libpng, so the picture still loads.
    const QString name = folder.write("text.png", test::pngWithDamagedTextChunk(redPicture("PNG")));
    std::vector<std::string> warnings;
    LoadControl control;
    control.warning = [&](const std::string &text) { warnings.push_back(text); };
    auto canvas = LoadPanelPicture(name, true, kBlue, control);
    ASSERT_TRUE(canvas) << canvas.error().message;
    ASSERT_EQ(warnings.size(), 1u);
    // Exactly one warning, led by the quoted file name and with libpng's text after it.
    EXPECT_EQ(warnings[0], "Picture \"" + name.toStdString() + "\": libpng warning: tEXt: CRC error");
}

struct StopCase {
    const char *fileName;
    QByteArray (*bytes)();
    friend std::ostream &operator<<(std::ostream &out, const StopCase &c) { return out << c.fileName; }
};

class StopsLoading : public LoadPanelPictureTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopsLoading, WhenTheStopRequestIsSet)
{
    // The flag is set before the call, so each format must stop at its first check. LoadControl
    // holds only a pointer, and the flag outlives the call.
    const std::atomic<bool> stop{true};
    LoadControl control;
    control.stop = &stop;
    auto canvas = LoadPanelPicture(folder.write(GetParam().fileName, GetParam().bytes()), true, kBlue, control);
    ASSERT_FALSE(canvas);
    // kLoadStopped is the message given in full, with no file name added, unlike the decoding
    // errors above.
    EXPECT_EQ(canvas.error().message, kLoadStopped);
}

// Covers the baseline and progressive JPEG paths plus PNG, TIFF, WebP and HEIF. Each must notice
// the stop request; a decoder that ignored it would succeed.
INSTANTIATE_TEST_SUITE_P(
    Formats, StopsLoading,
    testing::Values(StopCase{"a.jpg", [] { return encode(test::noisePicture(640, 480), "JPG"); }},
                    StopCase{"progressive.jpg", [] { return test::progressiveJpeg(test::noisePicture(640, 480)); }},
                    StopCase{"a.png", [] { return encode(test::noisePicture(640, 480), "PNG"); }},
                    StopCase{"a.tif", [] { return encode(test::noisePicture(640, 480), "TIFF"); }},
                    StopCase{"a.webp", [] { return encode(test::noisePicture(640, 480), "WEBP"); }},
                    StopCase{"a.heic", [] { return test::heifPicture(test::noisePicture(64, 48), false); }}),
    [](const testing::TestParamInfo<StopCase> &param) { return fileNameTestName(param.param.fileName); });

// Decoding on a second thread while this one resamples must not change a byte.
struct OverlapCase {
    const char *name;
    QByteArray (*bytes)();
    bool crop;
    friend std::ostream &operator<<(std::ostream &out, const OverlapCase &c) { return out << c.name; }
};

class OverlappedJpeg : public LoadPanelPictureTest, public testing::WithParamInterface<OverlapCase> {};

// The same file is loaded twice: once with overlapDecoding off, and once with the default
// LoadControl, which these tests take to overlap. Every byte must match.
TEST_P(OverlappedJpeg, GivesTheSameCanvasAsOneThread)
{
    const QString name = folder.write("photo.jpg", GetParam().bytes());
    LoadControl oneThread;
    oneThread.overlapDecoding = false;
    auto alone = LoadPanelPicture(name, GetParam().crop, kBlue, oneThread);
    auto overlapped = LoadPanelPicture(name, GetParam().crop, kBlue);
    ASSERT_TRUE(alone) << alone.error().message;
    ASSERT_TRUE(overlapped) << overlapped.error().message;
    ASSERT_EQ(alone->width(), overlapped->width());
    EXPECT_TRUE(std::equal(alone->data(), alone->data() + std::size_t(alone->width()) * alone->height() * 4,
                           overlapped->data()));
}

// Odd sizes such as 3001 x 2003 give uneven last rows when reduced. The cases cover reducing with
// crop and with fit, the exact size, enlarging, progressive files and CMYK files.
INSTANTIATE_TEST_SUITE_P(
    Pictures, OverlappedJpeg,
    testing::Values(OverlapCase{"reduced_crop", [] { return encode(test::noisePicture(3001, 2003, 3), "JPG"); }, true},
                    OverlapCase{"reduced_fit", [] { return encode(test::noisePicture(2003, 3001, 4), "JPG"); }, false},
                    OverlapCase{"same_size", [] { return encode(test::noisePicture(1600, 1200, 5), "JPG"); }, true},
                    OverlapCase{"enlarged", [] { return encode(test::noisePicture(700, 500, 6), "JPG"); }, true},
                    OverlapCase{"progressive", [] { return test::progressiveJpeg(test::noisePicture(1900, 1300, 7)); }, true},
                    OverlapCase{"cmyk", [] { return test::adobeCmykJpeg(2000, 1400, 10, 200, 30, 5); }, false}),
    [](const testing::TestParamInfo<OverlapCase> &param) { return std::string(param.param.name); });

// Rows passed on as final are never written again: a listener that inverts each row it
// hears of leaves the canvas of a plain load with every row inverted. The calls come
// top to bottom, end at the canvas height and name the canvas that is returned.
struct FinishedRowsCase {
    const char *name;
    const char *fileName;
    QByteArray (*bytes)();
    bool crop;
    bool overlap;
    friend std::ostream &operator<<(std::ostream &out, const FinishedRowsCase &c) { return out << c.name; }
};

class FinishedRows : public LoadPanelPictureTest, public testing::WithParamInterface<FinishedRowsCase> {};

// Flips the blue, green and red bytes of rows [firstRow, endRow) and leaves each pixel's alpha
// byte (x % 4 == 3) alone. Applying it twice restores the rows.
void invertRows(colour::PixelView canvas, int firstRow, int endRow)
{
    for (int y = firstRow; y < endRow; ++y)
        for (int x = 0; x < canvas.width * 4; ++x)
            if (x % 4 != 3)
                canvas.row(y)[x] ^= 0xFF;
}

// The plain load is the reference. The listener then inverts each batch of rows as it is reported;
// a row the loader wrote again after reporting it would come out uninverted and fail the final
// comparison.
TEST_P(FinishedRows, AreFinalWhenPassedOn)
{
    const FinishedRowsCase &c = GetParam();
    const QString name = folder.write(c.fileName, c.bytes());
    LoadControl control;
    control.overlapDecoding = c.overlap;
    auto plain = LoadPanelPicture(name, c.crop, kBlue, control);
    ASSERT_TRUE(plain) << plain.error().message;

    std::vector<int> ends;
    const std::uint8_t *heard = nullptr;
    control.rowsFinished = [&](colour::PixelView canvas, int endRow) {
        // Each call reports an end row; the new rows start where the previous call ended, or at 0
        // for the first.
        const int from = ends.empty() ? 0 : ends.back();
        // End rows must strictly increase, so no call repeats or skips back.
        EXPECT_GT(endRow, from);
        invertRows(canvas, from, endRow);
        ends.push_back(endRow);
        // Recording the canvas pointer lets the test check that the listener saw the very buffer
        // that is returned, not a copy.
        heard = canvas.pixels;
    };
    auto inverted = LoadPanelPicture(name, c.crop, kBlue, control);
    ASSERT_TRUE(inverted) << inverted.error().message;
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back(), inverted->height());
    EXPECT_EQ(heard, inverted->data());
    // More than two calls show that rows are reported while decoding goes on, not only once at the
    // end.
    EXPECT_GT(ends.size(), 2U) << "passed on as drawn, not only at the end";
    // Inverting the reference once, over its whole height, must give what the listener produced
    // row batch by row batch.
    invertRows(plain->view(), 0, plain->height());
    EXPECT_TRUE(std::equal(plain->data(), plain->data() + std::size_t(plain->width()) * plain->height() * 4,
                           inverted->data()));
}

// JPEG cases run with and without overlapped decoding and include a fit with bands. The PNG and
// bitmap cases show that other formats report their rows as they are finished too.
INSTANTIATE_TEST_SUITE_P(
    Pictures, FinishedRows,
    testing::Values(
        FinishedRowsCase{"jpeg_reduced_overlapped", "a.jpg", [] { return encode(test::noisePicture(3001, 2003, 3), "JPG"); }, true, true},
        FinishedRowsCase{"jpeg_reduced_one_thread", "a.jpg", [] { return encode(test::noisePicture(3001, 2003, 3), "JPG"); }, true, false},
        FinishedRowsCase{"jpeg_fit_with_bands", "a.jpg", [] { return encode(test::noisePicture(2400, 1000, 4), "JPG"); }, false, true},
        FinishedRowsCase{"jpeg_same_size", "a.jpg", [] { return encode(test::noisePicture(1600, 1200, 5), "JPG"); }, true, true},
        FinishedRowsCase{"jpeg_enlarged", "a.jpg", [] { return encode(test::noisePicture(700, 500, 6), "JPG"); }, true, true},
        FinishedRowsCase{"png_fit_portrait", "a.png", [] { return encode(test::noisePicture(900, 1000, 7), "PNG"); }, false, true},
        FinishedRowsCase{"bitmap", "a.bmp", [] { return encode(test::noisePicture(500, 300, 8), "BMP"); }, false, true}),
    [](const testing::TestParamInfo<FinishedRowsCase> &param) { return std::string(param.param.name); });

} // namespace
} // namespace intake
