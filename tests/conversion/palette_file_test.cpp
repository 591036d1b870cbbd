// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/palette_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace conversion {
namespace {

// Inks may be given as "#RRGGBB" text or as an [R, G, B] array; blue uses the array form here.
const std::string kMeasuredFile = R"({"name": "my panel", "black": "#1F1A30", "white": "#9CA4A4",
    "yellow": "#A9A400", "red": "#6B1B18", "blue": [16, 70, 125], "green": "#245438"})";

TEST(PaletteFile, ReadsEveryInkAndTheName)
{
    // The second argument becomes the palette's name only when the text has no "name" field.
    Result<colour::InkPalette> palette = parsePaletteFile(kMeasuredFile, "fallback");
    ASSERT_TRUE(palette.ok()) << palette.error().message;
    EXPECT_EQ(palette->name, "my panel");
    // Listed in ink index order, the same order used by kInkNames. For example, black "#1F1A30"
    // reads as 31, 26, 48.
    const colour::Rgb expected[] = {{31, 26, 48}, {156, 164, 164}, {169, 164, 0},
                                    {107, 27, 24}, {16, 70, 125},  {36, 84, 56}};
    for (int ink = 0; ink < colour::kInkCount; ++ink) {
        const colour::Rgb shown = palette->shown(ink);
        EXPECT_EQ(shown.red, expected[ink].red) << colour::kInkNames[std::size_t(ink)];
        EXPECT_EQ(shown.green, expected[ink].green) << colour::kInkNames[std::size_t(ink)];
        EXPECT_EQ(shown.blue, expected[ink].blue) << colour::kInkNames[std::size_t(ink)];
    }
}

TEST(PaletteFile, WithoutANameTakesTheFallback)
{
    Result<colour::InkPalette> palette = parsePaletteFile(
        R"({"black": "#000000", "white": "#ffffff", "yellow": "#ffff00", "red": "#ff0000",
            "blue": "#0000ff", "green": "#00ff00"})",
        "panel-7");
    ASSERT_TRUE(palette.ok()) << palette.error().message;
    EXPECT_EQ(palette->name, "panel-7");
}

// name becomes the generated test name through caseName, so each name must be unique and made of
// letters, digits or underscores.
struct BadFile {
    std::string name;
    std::string text;
    std::string error; // part of the message
};

// Lets gtest show each bad-file case by its own name instead of an index.
std::string caseName(const ::testing::TestParamInfo<BadFile> &info)
{
    return info.param.name;
}

class BadPaletteFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadPaletteFiles, AreRefusedNamingTheField)
{
    const Result<colour::InkPalette> palette = parsePaletteFile(GetParam().text, "x");
    ASSERT_FALSE(palette.ok());
    // The message only has to contain the expected fragment, so extra wording around it does not
    // fail the test.
    EXPECT_NE(palette.error().message.find(GetParam().error), std::string::npos) << palette.error().message;
}

// Builds a valid six-ink palette and swaps in one ink's value. The replaced span runs from just
// after the `"ink": ` key up to the next comma or closing brace. For example, withInk("red",
// "\"#FF00\"") turns "#6B1B18" into "#FF00". Array values may contain commas because the search
// runs on the original text only.
std::string withInk(const std::string &ink, const std::string &value)
{
    std::string text = R"({"black": "#1F1A30", "white": "#9CA4A4", "yellow": "#A9A400", "red": "#6B1B18",
        "blue": "#10467D", "green": "#245438"})";
    const std::string key = "\"" + ink + "\": ";
    const std::size_t at = text.find(key) + key.size();
    return text.replace(at, text.find_first_of(",}", at) - at, value);
}

// UnknownField and NameNotText have no inks at all, yet they expect the field error rather than a
// missing ink. So those errors must be reported before the check for missing inks. MissingInk
// gives only black and expects "white" to be named.
INSTANTIATE_TEST_SUITE_P(
    Files, BadPaletteFiles,
    ::testing::Values(BadFile{"NotJson", "black: #000000", "not JSON"},
                      BadFile{"NotAnObject", "[1, 2, 3]", "expected a JSON object"},
                      BadFile{"MissingInk", R"({"black": "#000000"})", "\"white\": missing"},
                      BadFile{"ShortHex", withInk("red", "\"#FF00\""), "\"red\": expected \"#RRGGBB\""},
                      BadFile{"NotHex", withInk("red", "\"#GG0000\""), "\"red\": expected \"#RRGGBB\""},
                      BadFile{"NoHash", withInk("blue", "\"0000FFx\""), "\"blue\": expected"},
                      BadFile{"SignInHex", withInk("blue", "\"#+0000F\""), "\"blue\": expected"},
                      BadFile{"Number", withInk("green", "65280"), "\"green\": expected"},
                      BadFile{"TwoChannels", withInk("yellow", "[255, 255]"), "\"yellow\": expected [R, G, B]"},
                      BadFile{"ChannelTooLarge", withInk("yellow", "[255, 256, 0]"), "\"yellow\": expected [R, G, B]"},
                      BadFile{"ChannelNotWhole", withInk("yellow", "[255, 0.5, 0]"), "\"yellow\": expected [R, G, B]"},
                      BadFile{"ChannelText", withInk("yellow", "[\"ff\", 0, 0]"), "\"yellow\": expected [R, G, B]"},
                      BadFile{"UnknownField", R"({"purple": "#800080"})", "\"purple\": unknown field"},
                      BadFile{"NameNotText", R"({"name": 7})", "\"name\": expected a text"},
                      BadFile{"WhiteDarkerThanBlack", withInk("white", "\"#202020\""),
                              "\"white\": must be clearly lighter than \"black\""}),
    caseName);

TEST(PaletteFile, ByNameGivesTheBuiltInPalettes)
{
    // Built-in names resolve without reading any file.
    EXPECT_EQ(paletteByName("nominal")->name, "nominal");
    EXPECT_EQ(paletteByName("measured")->name, "measured");
}

// A name that matches no built-in palette is read as a path. An unnamed file takes the file name
// without its ".json" ending, here "studio".
TEST(PaletteFile, LoadsAFileNamedAfterItWhenUnnamed)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("studio.json")).toStdString();
    std::ofstream(path) << R"({"black": "#000000", "white": "#ffffff", "yellow": "#ffff00", "red": "#ff0000",
                               "blue": "#0000ff", "green": "#00ff00"})";
    Result<colour::InkPalette> palette = paletteByName(path);
    ASSERT_TRUE(palette.ok()) << palette.error().message;
    EXPECT_EQ(palette->name, "studio");
}

// Loading from a path adds the file name to the parse error, while the field name from the parse
// is kept. A file that does not exist gives a "cannot read" message instead.
TEST(PaletteFile, NamesTheFileInItsErrors)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("broken.json")).toStdString();
    std::ofstream(path) << R"({"black": "#000000"})";
    const Result<colour::InkPalette> palette = loadPaletteFile(path);
    ASSERT_FALSE(palette.ok());
    EXPECT_NE(palette.error().message.find("broken.json"), std::string::npos);
    EXPECT_NE(palette.error().message.find("\"white\""), std::string::npos);

    const Result<colour::InkPalette> missing = loadPaletteFile(dir.filePath(QStringLiteral("none.json")).toStdString());
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("cannot read"), std::string::npos);
}

} // namespace
} // namespace conversion
