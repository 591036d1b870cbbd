// SPDX-License-Identifier: GPL-3.0-or-later
// Cut short and scrambled copies of small pictures in every format: each load must end
// in a canvas of the panel's size or in an error with a message, never in a crash.
#include "intake/panel_picture.h"

#include "picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

namespace intake {
namespace {

struct SourceCase {
    const char *fileName;
    // A plain function or capture-free lambda making the file's bytes; it runs in the test body,
    // where an empty result means no encoder and the test skips.
    QByteArray (*bytes)();
    // Whether every cut inside the data must fail: formats whose decoder tells a file
    // that ends early from a whole one. The others may also give a canvas.
    bool cutFails = false;
    friend std::ostream &operator<<(std::ostream &out, const SourceCase &c) { return out << c.fileName; }
};

class DamagedFiles : public testing::TestWithParam<SourceCase> {
protected:
    // Loads the bytes under the case's file name and accepts either outcome unless mustFail: a
    // canvas must hold 1600 × 1200 pixels, checked as an area so portrait and landscape both pass,
    // and a failure must carry a message.
    void expectCleanOutcome(const QByteArray &bytes, const std::string &what, bool mustFail = false)
    {
        auto canvas = LoadPanelPicture(m_folder.write(GetParam().fileName, bytes), true, colour::Rgb{});
        if (mustFail) {
            EXPECT_FALSE(canvas) << what;
        }
        if (canvas) {
            EXPECT_EQ(canvas->width() * canvas->height(), 1600 * 1200) << what;
        } else {
            EXPECT_FALSE(canvas.error().message.empty()) << what;
        }
    }

    test::PictureFolder m_folder;
};

constexpr int kVariants = 40;

TEST_P(DamagedFiles, CutShortLoadOrFailCleanly)
{
    const QByteArray whole = GetParam().bytes();
    if (whole.isEmpty())
        GTEST_SKIP() << "no encoder for the format here";
    for (int i = 0; i < kVariants; ++i) {
        // Lengths step through i/40 of the file and never reach the whole: a 4,000-byte file is
        // cut to 0, 100, up to 3,900 bytes, so the empty file is the first case.
        const qsizetype length = whole.size() * i / kVariants;
        expectCleanOutcome(whole.first(length), "cut to " + std::to_string(length) + " bytes", GetParam().cutFails);
    }
}

TEST_P(DamagedFiles, ScrambledLoadOrFailCleanly)
{
    const QByteArray whole = GetParam().bytes();
    if (whole.isEmpty())
        GTEST_SKIP() << "no encoder for the format here";
    // The fixed seed makes every run scramble the same bytes, so a failure can be repeated.
    std::mt19937 random(11);
    for (int i = 0; i < kVariants; ++i) {
        QByteArray bytes = whole;
        for (int k = 0; k < 6; ++k)
            bytes[qsizetype(random() % std::uint32_t(bytes.size()))] = char(random());
        expectCleanOutcome(bytes, "variant " + std::to_string(i));
    }
}

QByteArray noise(const char *format)
{
    return test::encode(test::noisePicture(64, 48), format);
}

// ICO and SVG may still give a canvas when cut. "bitmap.png" holds BMP bytes under a PNG name, and
// the two Exif cases drop exifBody's six-byte "Exif\0\0" header because PNG and WebP chunks start
// at the TIFF header.
INSTANTIATE_TEST_SUITE_P(
    Formats, DamagedFiles,
    testing::Values(SourceCase{"a.bmp", [] { return noise("BMP"); }, true},
                    SourceCase{"a.jpg", [] { return noise("JPG"); }, true},
                    SourceCase{"progressive.jpg", [] { return test::progressiveJpeg(test::noisePicture(64, 48)); }, true},
                    SourceCase{"cmyk.jpg", [] { return test::adobeCmykJpeg(64, 48, 10, 200, 30, 5); }, true},
                    SourceCase{"a.png", [] { return noise("PNG"); }, true},
                    SourceCase{"a.gif", test::redGif, true},
                    SourceCase{"a.tif", [] { return noise("TIFF"); }, true},
                    SourceCase{"a.ico", [] { return noise("ICO"); }},
                    SourceCase{"a.webp", [] { return noise("WEBP"); }, true},
                    SourceCase{"a.heic", [] { return test::heifPicture(test::noisePicture(64, 48), false); }, true},
                    SourceCase{"a.avif", [] { return test::heifPicture(test::noisePicture(64, 48), true); }, true},
                    SourceCase{"lossless.webp", [] { return test::encode(test::noisePicture(64, 48), "WEBP", 100); }, true},
                    SourceCase{"bitmap.png", [] { return noise("BMP"); }, true},
                    SourceCase{"exif.png",
                               [] { return test::withPngExif(noise("PNG"), test::exifBody(6, false).sliced(6)); },
                               true},
                    SourceCase{"exif.webp",
                               [] {
                                   return test::withWebpExif(test::encode(test::noisePicture(64, 48), "WEBP", 100),
                                                             QSize(64, 48), test::exifBody(6, true).sliced(6));
                               },
                               true},
                    SourceCase{"a.svg",
                               [] {
                                   return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48">)"
                                                     R"(<circle cx="20" cy="20" r="15" fill="red"/></svg>)");
                               }}),
    [](const testing::TestParamInfo<SourceCase> &param) {
        std::string name = param.param.fileName;
        // Parameter names may hold only letters, digits and underscores, so the dot becomes an
        // underscore.
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

} // namespace
} // namespace intake
