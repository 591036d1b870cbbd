// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/frame_config.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;

conversion::Result<frame::FrameConfig> parse(const char *text)
{
    // Parses the text as if it were read from /etc/palimar/frame.conf. That path starts every
    // error message below, and relative paths such as folder and palette resolve against
    // /etc/palimar.
    return frame::parseFrameConfig(QByteArray(text), QStringLiteral("/etc/palimar/frame.conf"));
}

TEST(FrameConfig, TheSampleFileLoads)
{
    // The build supplies PALIMAR_SOURCE_DIR, so the sample configuration shipped in docs must
    // parse without error.
    auto config = frame::readFrameConfig(QStringLiteral(PALIMAR_SOURCE_DIR "/docs/palimar-frame.conf"));
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->source, frame::SourceKind::Folder);
    // The expected folder lies under the home folder of whoever runs the test, so it is computed
    // and not written as a literal.
    EXPECT_EQ(config->folder, QDir::homePath() + "/Pictures/frame");
    EXPECT_EQ(config->order, frame::FolderOrder::Shuffle);
    EXPECT_EQ(config->schedule.every, std::optional<std::chrono::seconds>(2h));
    EXPECT_EQ(config->schedule.at, (std::vector<QTime>{QTime(7, 30), QTime(19, 0)}));
    EXPECT_EQ(config->schedule.quiet, (std::vector<frame::QuietWindow>{{QTime(23, 0), QTime(7, 0)}}));
    // 64 MiB is 67,108,864 bytes.
    EXPECT_EQ(config->downloadCap, 64LL * 1024 * 1024);
    ASSERT_EQ(config->panels.size(), 2u);
    EXPECT_EQ(config->panels[0].name, "hall");
    EXPECT_EQ(config->panels[0].host, "http://192.168.1.50");
    EXPECT_EQ(config->panels[0].colour, "panel");
    EXPECT_EQ(config->panels[0].palette, "measured");
    EXPECT_EQ(config->panels[0].tone, "auto");
    EXPECT_EQ(config->panels[1].name, "study");
    // A panel with no colour key gets an empty colour, not a mode name.
    EXPECT_TRUE(config->panels[1].colour.isEmpty());
}

TEST(FrameConfig, TheLeastIsOnePanelAndTheDefaults)
{
    // The smallest valid file is one panel with a host. Everything else takes a default: a Photos
    // source with no photo base, no interval, no fixed times and the default download cap.
    auto config = parse("[panel hall]\nhost = http://192.168.1.50\n");
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->source, frame::SourceKind::Photos);
    EXPECT_TRUE(config->photoBase.isEmpty());
    EXPECT_FALSE(config->schedule.every);
    EXPECT_TRUE(config->schedule.at.empty());
    EXPECT_EQ(config->downloadCap, frame::kDefaultDownloadCap);
    EXPECT_EQ(config->panels.size(), 1u);
}

TEST(FrameConfig, CommentsQuotesCaseAndRelativeFolders)
{
    // Covers a leading UTF-8 byte order mark, CRLF line ends, section and key names that ignore
    // case ("[Source]", "Kind"), a # comment after a value, a quoted value keeping '#' and a
    // trailing space, and a line comment starting with ';'.
    auto config = parse("\xEF\xBB\xBF# the frame\r\n"
                        "[Source]\r\n"
                        "Kind = folder   # my pictures\r\n"
                        "folder = \"holiday #3 \"\r\n"
                        "; old style comment\n"
                        "[panel hall]\nhost=https://frame.local:8080/\n");
    ASSERT_TRUE(config.ok()) << config.error().message;
    // The relative folder resolves against the configuration file's folder, and the quotes keep
    // "#3 " with its trailing space.
    EXPECT_EQ(config->folder, "/etc/palimar/holiday #3 ");
    // A panel host keeps its port and trailing slash as written, unlike the photo base below,
    // which loses its slash.
    EXPECT_EQ(config->panels[0].host, "https://frame.local:8080/");
}

TEST(FrameConfig, PhotoSourceTakesACheckedPhotoHost)
{
    auto config = parse("[source]\nkind = photos\nphoto-base = http://127.0.0.1:8081/\n"
                        "[panel hall]\nhost = http://h\n");
    ASSERT_TRUE(config.ok()) << config.error().message;
    // The trailing slash is dropped, leaving scheme, host and port.
    EXPECT_EQ(config->photoBase, "http://127.0.0.1:8081");
}

// A palette file is taken from the configuration file's folder, as the picture folder
// is, so the frame finds it whatever folder it is started in.
TEST(FrameConfig, PanelColoursAreCheckedAndAPaletteFileFound)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile palette(folder.filePath(QStringLiteral("inks.json")));
    ASSERT_TRUE(palette.open(QIODevice::WriteOnly));
    // A palette file naming the six inks, written into the same temporary folder as the
    // configuration path given below.
    palette.write(R"({"black": "#1F1A30", "white": "#9CA4A4", "yellow": "#A9A400", "red": "#6B1B18",
                      "blue": "#10467D", "green": "#245438"})");
    palette.close();
    auto config = frame::parseFrameConfig("[panel hall]\nhost = http://h\ncolour = panel\npalette = inks.json\n"
                                          "tone = percentiles\n[panel study]\nhost = http://s\npalette = nominal\n",
                                          folder.filePath(QStringLiteral("frame.conf")));
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->panels[0].colour, "panel");
    // A palette given as a file is stored as the full path in the configuration file's folder,
    // while "nominal" is kept as written.
    EXPECT_EQ(config->panels[0].palette, palette.fileName());
    EXPECT_EQ(config->panels[0].tone, "percentiles");
    EXPECT_EQ(config->panels[1].palette, "nominal");
}

// One refused input: name becomes the test's suffix, text is the whole file, and error is the
// exact message expected.
struct ErrorCase {
    const char *name;
    const char *text;
    const char *error;

    // gtest prints the parameter with this, so a failing case shows only its name.
    friend std::ostream &operator<<(std::ostream &out, const ErrorCase &c) { return out << c.name; }
};

class FrameConfigError : public testing::TestWithParam<ErrorCase> {};

TEST_P(FrameConfigError, NamesTheFileTheLineAndTheKey)
{
    // Every message starts with the file path, then ":LINE:" when one line is at fault.
    auto config = parse(GetParam().text);
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.error().message, GetParam().error);
}

constexpr const char *kPanel = "[panel hall]\nhost = http://192.168.1.50\n";

INSTANTIATE_TEST_SUITE_P(
    FrameConfig, FrameConfigError,
    testing::Values(
        ErrorCase{"BadInterval", "[schedule]\n\nevery = 15x\n",
                  "/etc/palimar/frame.conf:3: key 'every': '15x' is not an interval: unknown unit 'x' "
                  "(use s, m, h or d)"},
        ErrorCase{"BadTime", "[schedule]\nat = 07:30, 25:00\n",
                  "/etc/palimar/frame.conf:2: key 'at': '25:00' is not a time of day: hours go from 0 to 23, "
                  "minutes from 0 to 59"},
        ErrorCase{"BadQuiet", "[schedule]\nquiet = 23:00\n",
                  "/etc/palimar/frame.conf:2: key 'quiet': '23:00' is not a quiet window: write it as "
                  "HH:MM-HH:MM, e.g. 23:00-07:00"},
        ErrorCase{"QuietAllDay", "[schedule]\nquiet = 07:00-06:00, 06:00-07:00\n",
                  "/etc/palimar/frame.conf:2: key 'quiet': the quiet hours cover the whole day: the panel "
                  "would never change"},
        ErrorCase{"UnknownKey", "[schedule]\nevry = 15m\n",
                  "/etc/palimar/frame.conf:2: key 'evry': not a key of [schedule]; it takes at, every, quiet"},
        ErrorCase{"KeyTwice", "[panel hall]\nhost = http://a\nhost = http://b\n",
                  "/etc/palimar/frame.conf:3: key 'host': given twice in a section (first on line 2)"},
        ErrorCase{"EmptyValue", "[schedule]\nevery =\n", "/etc/palimar/frame.conf:2: key 'every': has no value"},
        ErrorCase{"KeyOutsideASection", "every = 15m\n",
                  "/etc/palimar/frame.conf:1: key 'every': outside a section; put it under [source], "
                  "[schedule], [download] or [panel NAME]"},
        ErrorCase{"NoEquals", "[schedule]\nevery 15m\n",
                  "/etc/palimar/frame.conf:2: expected 'key = value', a [section] or a # comment"},
        ErrorCase{"UnknownSection", "[timer]\n",
                  "/etc/palimar/frame.conf:1: unknown section [timer]: use [source], [schedule], [download] "
                  "or [panel NAME]"},
        ErrorCase{"UnnamedPanel", "[panel]\n",
                  "/etc/palimar/frame.conf:1: a panel section is [panel NAME], one word for the name"},
        ErrorCase{"SectionTwice", "[panel hall]\nhost = http://a\n[panel hall]\nhost = http://b\n",
                  "/etc/palimar/frame.conf:3: [panel hall] again: it began on line 1"},
        ErrorCase{"NoPanel", "[schedule]\nevery = 1h\n",
                  "/etc/palimar/frame.conf: no panel: add a [panel NAME] section with its host = http://ADDRESS"},
        ErrorCase{"PanelWithoutHost", "[panel hall]\ncolour = panel\n",
                  "/etc/palimar/frame.conf:1: key 'host': missing in [panel hall]; give its controller's "
                  "address"},
        ErrorCase{"HostNotHttp", "[panel hall]\nhost = ftp://192.168.1.50\n",
                  "/etc/palimar/frame.conf:2: key 'host': 'ftp://192.168.1.50' is not a controller address: "
                  "write http://ADDRESS"},
        ErrorCase{"SameHostTwice", "[panel a]\nhost = http://h\n[panel b]\nhost = HTTP://H:80/\n",
                  "/etc/palimar/frame.conf:4: key 'host': panel 'a' (line 1) has this address already"},
        ErrorCase{"FolderWithoutFolder", "[source]\nkind = folder\n",
                  "/etc/palimar/frame.conf:1: key 'folder': missing; kind = folder needs the picture folder"},
        ErrorCase{"FolderKeyForPhotos", "[source]\nfolder = /srv/pictures\n",
                  "/etc/palimar/frame.conf:2: key 'folder': only with kind = folder"},
        ErrorCase{"PhotoBaseForFolder", "[source]\nkind = folder\nfolder = x\nphoto-base = http://p\n",
                  "/etc/palimar/frame.conf:4: key 'photo-base': only with kind = photos"},
        ErrorCase{"BadOrder", "[source]\nkind = folder\nfolder = x\norder = random\n",
                  "/etc/palimar/frame.conf:4: key 'order': 'random' is not an order: use name, date or shuffle"},
        ErrorCase{"BadKind", "[source]\nkind = camera\n",
                  "/etc/palimar/frame.conf:2: key 'kind': 'camera' is not a source: use photos or folder"},
        ErrorCase{"BadPhotoBase", "[source]\nphoto-base = http://p/photos\n",
                  "/etc/palimar/frame.conf:2: key 'photo-base': photo host 'http://p/photos' is not usable: "
                  "give the scheme, host and port only"},
        ErrorCase{"BadColour", "[panel hall]\nhost = http://h\ncolour = vivid\n",
                  "/etc/palimar/frame.conf:3: key 'colour': 'vivid' is not a colour mode: use exact or panel"},
        ErrorCase{"BadTone", "[panel hall]\nhost = http://h\ntone = high\n",
                  "/etc/palimar/frame.conf:3: key 'tone': 'high' is not a tone mapping: use auto, percentiles "
                  "or off"},
        ErrorCase{"MissingPaletteFile", "[panel hall]\nhost = http://h\npalette = inks/nowhere.json\n",
                  "/etc/palimar/frame.conf:3: key 'palette': cannot read the palette file "
                  "/etc/palimar/inks/nowhere.json: No such file or directory"},
        ErrorCase{"BadSize", "[download]\nmax-size = lots\n",
                  "/etc/palimar/frame.conf:2: key 'max-size': 'lots' is not a size: write bytes, or a number "
                  "with K, M or G, e.g. 64M"}),
    [](const testing::TestParamInfo<ErrorCase> &c) { return std::string(c.param.name); });

TEST(ByteSize, ReadsBinaryUnits)
{
    // Units are binary: K is 2^10 and G is 2^30. There are bounds at both ends: 2048 bytes and 16G
    // are accepted, while 1000 bytes and 17G are refused.
    const struct {
        const char *text;
        qint64 bytes; // 0: refused
    } cases[] = {
        {"67108864", 64LL << 20}, {"64M", 64LL << 20}, {"64 MiB", 64LL << 20}, {"512k", 512LL << 10},
        {"1G", 1LL << 30},        {"16G", 16LL << 30}, {"2048B", 2048},        {"17G", 0},
        {"1000", 0},              {"64 MB!", 0},       {"-1M", 0},             {"", 0},
    };
    for (const auto &c : cases) {
        auto size = frame::parseByteSize(QString::fromLatin1(c.text));
        // A non-zero bytes value marks a case that must be accepted with exactly that size.
        if (c.bytes) {
            ASSERT_TRUE(size.ok()) << c.text << ": " << size.error().message;
            EXPECT_EQ(*size, c.bytes) << c.text;
        } else {
            EXPECT_FALSE(size.ok()) << c.text;
        }
    }
}

} // namespace
