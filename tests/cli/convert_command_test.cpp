// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built palimar-cli the way a user does and checks the files it leaves.
#include "colour/palette.h"
#include "conversion/frame_buffer.h"
#include "conversion/listing.h"

#include "picture_files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>

namespace {

// The six nibble values a frame byte may hold for one pixel. The value 4 is not among them.
constexpr int kCodes[] = {0, 1, 2, 3, 5, 6};

struct CliRun {
    int exitCode = -1;
    QString standardError;
    QString standardOutput;
};

// Maps a code to its palette entry. Codes below 4 index directly, and codes above skip the gap,
// e.g. 5 -> entry 4 and 6 -> entry 5.
QRgb paletteRgb(int code)
{
    const colour::Rgb rgb = colour::PanelPalette[code < 4 ? code : code - 1];
    return qRgb(rgb.red, rgb.green, rgb.blue);
}

// Unlike paletteRgb, this indexes PanelDisplayColours by the code itself. It gives the colour the
// preview must show for that code.
QRgb displayRgb(int code)
{
    const colour::Rgb rgb = colour::PanelDisplayColours[code];
    return qRgb(rgb.red, rgb.green, rgb.blue);
}

// A repeatable scatter of the six codes, different for neighbouring pixels.
int codeAt(int x, int y)
{
    // Mixes x and y so that adjacent pixels usually differ. Dropping the low 7 bits before taking
    // the value modulo 6 picks one of kCodes.
    const unsigned hash = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u + 0x9E3779B9u);
    return kCodes[(hash >> 7) % 6];
}

// Fixture that gives each test its own temporary directory. The tool runs with that directory as
// its working directory, so default outputs such as arrayadr.bin land there.
class ConvertCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Prepends "convert" to the arguments. As in a shell, relative file names resolve against the
    // temporary directory.
    CliRun run(QStringList arguments) const
    {
        arguments.prepend(QStringLiteral("convert"));
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(PALIMAR_CLI), arguments);
        EXPECT_TRUE(process.waitForFinished(60'000)) << arguments.join(' ').toStdString();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError()),
                QString::fromUtf8(process.readAllStandardOutput())};
    }

    // Returns an empty array when the file cannot be opened, so a missing output simply fails the
    // size or equality checks that follow.
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Fails the current test if the file cannot be created.
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // A picture of panel colours at exactly the canvas size, so it lands pixel for pixel.
    QString savePalettePicture(int width, int height, const QString &name) const
    {
        // setPixel receives the exact palette colour of codeAt(x, y). With --dither none, each
        // pixel should then map back to that same code.
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, paletteRgb(codeAt(x, y)));
        const QString file = path(name);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    QTemporaryDir m_dir;
};

const QString kSample = QStringLiteral(PALIMAR_SOURCE_DIR "/samples/sample.png");

TEST_F(ConvertCommand, SampleGivesAFullFrameFileInTheCurrentDirectory)
{
    const CliRun result = run({kSample});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const QByteArray frame = read(path(QStringLiteral("arrayadr.bin")));
    // The frame file always has the full fixed size, whatever the picture's size.
    ASSERT_EQ(std::size_t(frame.size()), conversion::kFrameBytes);
    // Everything past the two halves must be zero bytes.
    EXPECT_EQ(frame.mid(2 * conversion::kHalfBytes).count('\0'), qsizetype(2 * conversion::kHalfBytes));
    // stderr here is a pipe, not a terminal, so even the progress line must stay silent.
    EXPECT_TRUE(result.standardError.isEmpty()) << "no progress line when stderr is no terminal";
}

struct ExactCase {
    const char *name;
    int width;
    int height;
    // Upright (x, y) -> the picture's pixel that lands there.
    std::function<QPoint(int, int)> source;

    friend std::ostream &operator<<(std::ostream &out, const ExactCase &c) { return out << c.name; }
};

class ExactPicture : public ConvertCommand, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactPicture, LandsPixelForPixelInFrameAndPreview)
{
    const ExactCase &c = GetParam();
    savePalettePicture(c.width, c.height, QStringLiteral("exact.png"));
    const CliRun result = run({QStringLiteral("exact.png"), QStringLiteral("--dither"),
                               QStringLiteral("none"), QStringLiteral("-o"), QStringLiteral("frame.bin"),
                               QStringLiteral("--preview"), QStringLiteral("preview.png")});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();

    const QByteArray frame = read(path(QStringLiteral("frame.bin")));
    ASSERT_EQ(std::size_t(frame.size()), conversion::kFrameBytes);
    const QImage preview(path(QStringLiteral("preview.png")));
    ASSERT_EQ(preview.size(), QSize(conversion::kUprightWidth, conversion::kUprightHeight));

    int mismatches = 0;
    // Checking stops after 10 mismatches so that a wrong layout does not flood the log with
    // failures.
    for (int y = 0; y < conversion::kUprightHeight && mismatches < 10; ++y) {
        // x moves two columns at a time because one frame byte holds two neighbouring pixels, the
        // left one in the high nibble. For example, codes 2 and 5 give byte 0x25.
        for (int x = 0; x < conversion::kUprightWidth && mismatches < 10; x += 2) {
            const QPoint left = c.source(x, y);
            const QPoint right = c.source(x + 1, y);
            const int expected = 16 * codeAt(left.x(), left.y()) + codeAt(right.x(), right.y());
            // The upright frame is split into two halves of 600 columns each, with 300 bytes per
            // row. For example, (601, 2) lands at kHalfBytes + 600 + 0.
            const std::size_t offset = (x < 600 ? 0 : conversion::kHalfBytes) + 300 * y + (x % 600) / 2;
            if (std::uint8_t(frame[qsizetype(offset)]) != expected) {
                ADD_FAILURE() << "byte at (" << x << ", " << y << ")";
                ++mismatches;
            }
            // Only the left pixel of each pair is checked in the preview.
            if (preview.pixel(x, y) != displayRgb(codeAt(left.x(), left.y()))) {
                ADD_FAILURE() << "preview at (" << x << ", " << y << ")";
                ++mismatches;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Canvases, ExactPicture,
    ::testing::Values(
        // landscape: turned a quarter clockwise, so upright (x, y) shows (y, 1199 - x)
        ExactCase{"Landscape", 1600, 1200, [](int x, int y) { return QPoint(y, 1199 - x); }},
        ExactCase{"Portrait", 1200, 1600, [](int x, int y) { return QPoint(x, y); }}),
    ::testing::PrintToStringParamName());

TEST_F(ConvertCommand, FitShowsTheBackgroundColourInTheBands)
{
    // 1600 x 600 fits at scale 1 with 300 rows of background above and below; after
    // the turn the upper band is the right-most 300 columns of the upright frame.
    QImage strip(1600, 600, QImage::Format_RGB32);
    // The whole strip is code 6, so the picture's own area must read 0x66.
    strip.fill(paletteRgb(6));
    ASSERT_TRUE(strip.save(path(QStringLiteral("strip.png"))));
    const CliRun result = run({QStringLiteral("strip.png"), QStringLiteral("--fit"),
                               QStringLiteral("--background"), QStringLiteral("#ff0000"),
                               QStringLiteral("--dither"), QStringLiteral("none")});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const QByteArray frame = read(path(QStringLiteral("arrayadr.bin")));
    ASSERT_EQ(std::size_t(frame.size()), conversion::kFrameBytes);
    const auto byteAt = [&](int x, int y) {
        return std::uint8_t(frame[qsizetype((x < 600 ? 0 : conversion::kHalfBytes) + 300 * y + (x % 600) / 2)]);
    };
    // The red background comes out as code 3 in both nibbles. Column 0 lies in the lower band,
    // which is the left-most 300 upright columns.
    EXPECT_EQ(byteAt(0, 0), 0x33);    // lower band, red background
    // Column 1198 lies within the right-most 300 columns (900 to 1199), which form the upper band.
    EXPECT_EQ(byteAt(1198, 800), 0x33); // upper band
    // Column 600 falls in the middle columns 300 to 899, which hold the picture.
    EXPECT_EQ(byteAt(600, 800), 0x66); // the picture itself
}

TEST_F(ConvertCommand, SameSeedSameFrameAndReductionsRunInFixedOrder)
{
    // A flat mid-tone matches no panel colour exactly, so every dither method has to mix codes and
    // its output depends on the method and seed.
    QImage grey(1200, 1600, QImage::Format_RGB32);
    grey.fill(qRgb(140, 120, 100));
    ASSERT_TRUE(grey.save(path(QStringLiteral("grey.png"))));
    const auto frameFor = [&](const QString &dither, const QString &seed) {
        const CliRun result = run({QStringLiteral("grey.png"), QStringLiteral("--dither"), dither,
                                   QStringLiteral("--seed"), seed});
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        return read(path(QStringLiteral("arrayadr.bin")));
    };
    const QByteArray first = frameFor(QStringLiteral("random"), QStringLiteral("42"));
    // The random method must be repeatable for a given seed and must change when the seed changes.
    EXPECT_EQ(frameFor(QStringLiteral("random"), QStringLiteral("42")), first);
    EXPECT_NE(frameFor(QStringLiteral("random"), QStringLiteral("43")), first);
    // Listing the same methods in either order must give the same frame, because the tool applies
    // them in its own fixed order.
    EXPECT_EQ(frameFor(QStringLiteral("ordered,floyd-steinberg"), QStringLiteral("1")),
              frameFor(QStringLiteral("floyd-steinberg,ordered"), QStringLiteral("1")));
}

// Pairs a --listing-halves value with the byte length the listing file must have.
struct ListingCase {
    const char *halves;
    std::size_t length;

    friend std::ostream &operator<<(std::ostream &out, const ListingCase &c) { return out << c.halves; }
};

class ListingFile : public ConvertCommand, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ListingFile, HasTheListingLength)
{
    const CliRun result = run({kSample, QStringLiteral("--listing"), QStringLiteral("listing.txt"),
                               QStringLiteral("--listing-halves"), QString::fromLatin1(GetParam().halves)});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const QByteArray listing = read(path(QStringLiteral("listing.txt")));
    // The length is compared with the constants of conversion::Listing. The header line and the
    // closing "};" are checked separately.
    EXPECT_EQ(std::size_t(listing.size()), GetParam().length);
    EXPECT_TRUE(listing.startsWith("//Width 600 Height 1600\r\n"));
    EXPECT_TRUE(listing.endsWith("};"));
}

INSTANTIATE_TEST_SUITE_P(Halves, ListingFile,
                         ::testing::Values(ListingCase{"left", conversion::Listing::kOnePassLength},
                                           ListingCase{"both", conversion::Listing::kTwoPassLength}),
                         ::testing::PrintToStringParamName());

struct BadInputCase {
    const char *name;
    const char *input;            // file name given to the tool
    // When content is null, no file is written, which covers an input that does not exist.
    std::function<QByteArray()> content; // written under that name; null: no file
    QStringList options;
    const char *message;          // expected in the error text
};

void PrintTo(const BadInputCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadInput : public ConvertCommand, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInput, FailsWithTheErrorAndLeavesTheOldFrame)
{
    const BadInputCase &c = GetParam();
    const QString input = QString::fromLatin1(c.input);
    // write is called only when the case supplies content.
    if (c.content)
        write(path(input), c.content());
    const QByteArray oldFrame("an old frame");
    // A frame file written beforehand must survive the failed run byte for byte.
    write(path(QStringLiteral("arrayadr.bin")), oldFrame);
    // Taking the file list beforehand also catches any stray temporary or partial file the failed
    // run might leave behind.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);

    const CliRun result = run(QStringList{input} + c.options);
    EXPECT_EQ(result.exitCode, 1);
    const QString prefix = QStringLiteral("palimar-cli: cannot convert '%1': ").arg(input);
    // contains, not startsWith: libpng writes its own complaint to stderr first
    EXPECT_TRUE(result.standardError.contains(prefix)) << result.standardError.toStdString();
    // The Metafile and ZeroBytes cases give an empty message, which any text contains. Those cases
    // therefore rest on the prefix, the exit code and the untouched files.
    EXPECT_TRUE(result.standardError.contains(QString::fromUtf8(c.message)))
        << result.standardError.toStdString();
    EXPECT_EQ(read(path(QStringLiteral("arrayadr.bin"))), oldFrame);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), before);
}

// A JPEG of the sample cut 100 bytes before its end, inside the picture's data.
QByteArray jpegCutShort()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Re-encodes the sample as JPEG in memory. Dropping the last 100 bytes cuts into the picture
    // data, not just the trailer.
    QImage(kSample).save(&buffer, "JPG");
    return bytes.first(bytes.size() - 100);
}

QByteArray samplePrefix()
{
    QFile sample(kSample);
    // Reads the first half of the sample PNG. The result is empty if the sample cannot be opened.
    return sample.open(QIODevice::ReadOnly) ? sample.read(sample.size() / 2) : QByteArray();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"UnknownExtension", "picture.xyz", [] { return QByteArray("x"); }, {},
                     "Unknown picture file extension (.xyz)"},
        BadInputCase{"Metafile", "drawing.emf", [] { return QByteArray("x"); }, {}, ""},
        BadInputCase{"Missing", "missing.png", nullptr, {}, "Cannot open file"},
        BadInputCase{"ZeroBytes", "empty.png", [] { return QByteArray(); }, {}, ""},
        BadInputCase{"TruncatedPng", "cut.png", samplePrefix, {}, "PNG image is not valid"},
        BadInputCase{"TruncatedJpeg", "cut.jpg", jpegCutShort, {}, "Premature end of JPEG file"},
        BadInputCase{"BadDither", "p.png", samplePrefix, {"--dither", "sparkle"}, "bad --dither 'sparkle'"},
        BadInputCase{"NoneWithOthers", "p.png", samplePrefix, {"--dither", "none,random"},
                     "bad --dither 'none,random'"},
        BadInputCase{"BadBackground", "p.png", samplePrefix, {"--background", "red"},
                     "bad --background 'red'"},
        BadInputCase{"BadHalves", "p.png", samplePrefix, {"--listing-halves", "right"},
                     "bad --listing-halves 'right'"},
        BadInputCase{"BadSeed", "p.png", samplePrefix, {"--seed", "-3"}, "bad --seed '-3'"}),
    [](const ::testing::TestParamInfo<BadInputCase> &param) { return std::string(param.param.name); });

struct OutputCase {
    const char *name;
    QStringList options;
    const char *message; // expected in the error text
};

void PrintTo(const OutputCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadOutput : public ConvertCommand, public ::testing::WithParamInterface<OutputCase> {};

// Every output is replaced together or not at all: a bad second or third path leaves
// the frame file as it was.
TEST_P(BadOutput, LeavesEveryFileAsItWas)
{
    const QByteArray oldFrame("an old frame");
    write(path(QStringLiteral("arrayadr.bin")), oldFrame);
    // The folder makes PreviewIsAFolder name an existing directory as the preview path.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
    // Directories are listed too, so the check also catches a missing/ folder created by the run.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

    // A listing is always requested as well, so each case has more than one output that would have
    // to be written together.
    const CliRun result = run(QStringList{kSample, QStringLiteral("--listing"), QStringLiteral("listing.txt")}
                              + GetParam().options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains(QString::fromUtf8(GetParam().message)))
        << result.standardError.toStdString();
    EXPECT_EQ(read(path(QStringLiteral("arrayadr.bin"))), oldFrame);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BadOutput,
    ::testing::Values(
        OutputCase{"PreviewInMissingFolder", {"--preview", "missing/preview.png"}, "missing/preview.png"},
        OutputCase{"PreviewIsAFolder", {"--preview", "folder"}, "folder"},
        OutputCase{"ListingInMissingFolder", {"--listing", "missing/listing.txt"}, "missing/listing.txt"}),
    [](const ::testing::TestParamInfo<OutputCase> &param) { return std::string(param.param.name); });

// libpng's warning reaches stderr through the tool, as its own line, and only so.
TEST_F(ConvertCommand, DecoderWarningsPrintAsTheToolsOwn)
{
    QImage picture(1600, 1200, QImage::Format_RGB32);
    // Fills a solid picture of the size the tool expects, so the only thing out of the ordinary is
    // the damaged chunk.
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    write(path(QStringLiteral("text.png")), intake::test::pngWithDamagedTextChunk(png));

    const CliRun result = run({QStringLiteral("text.png")});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    // The whole of stderr must be exactly this one line: the tool's warning prefix, the quoted
    // file name, and libpng's own text.
    EXPECT_EQ(result.standardError, QStringLiteral("palimar-cli: warning: Picture \"text.png\": "
                                                   "libpng warning: tEXt: CRC error\n"));
}

// How far process `pid` has read into `file`: -1 while it has not opened it. Linux only.
qint64 readPosition(qint64 pid, const QString &file)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // Each entry in /proc/<pid>/fd is a link to an open file. The one whose target matches the
    // canonical path of file is the one read.
    for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget() != QFileInfo(file).canonicalFilePath())
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd.fileName()));
        if (!info.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = info.readLine(); // "pos:\t<offset>"
        // Parses the number after the first colon of the "pos:" line. For example, "pos:\t4096"
        // gives 4096.
        return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return -1;
}

// A stop signal in the middle of a long decode ends the tool without a frame.
TEST_F(ConvertCommand, TerminateDuringALongDecodeWritesNothing)
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fdinfo")))
        GTEST_SKIP() << "needs /proc to see the decode under way";
    const QString giant = path(QStringLiteral("giant.jpg"));
    // Writes a 12000 x 8000 JPEG, large enough that decoding is still running when the signal
    // arrives.
    intake::test::writeSolidJpeg(giant, 12000, 8000, Qt::red);
    const QByteArray oldFrame("an old frame");
    write(path(QStringLiteral("arrayadr.bin")), oldFrame);
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);

    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(PALIMAR_CLI),
                  {QStringLiteral("convert"), QStringLiteral("giant.jpg"), QStringLiteral("--fit")});
    ASSERT_TRUE(process.waitForStarted());
    // The signal handlers are in place before the picture is opened; its first bytes
    // read mean the decode is under way.
    while (process.state() == QProcess::Running && readPosition(process.processId(), giant) <= 0)
        process.waitForFinished(2);
    ASSERT_EQ(process.state(), QProcess::Running) << "the decode ended before the signal";
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(60'000));
    // A normal exit with code 1 means the tool caught the signal and stopped on its own instead of
    // being killed by it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("stopped"));
    EXPECT_EQ(read(path(QStringLiteral("arrayadr.bin"))), oldFrame);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), before);
}

TEST_F(ConvertCommand, SvgDrawingWithTextConvertsUnderAPngName)
{
    // The content is SVG markup under a .png name. The run must still succeed, with no error about
    // the extension.
    write(path(QStringLiteral("drawing.png")),
          "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" "
          "height=\"300\"><rect width=\"400\" height=\"300\" fill=\"#438a1c\"/>"
          "<text x=\"20\" y=\"150\" font-size=\"60\">Palimar</text></svg>\n");
    const CliRun result = run({QStringLiteral("drawing.png"), QStringLiteral("--dither"), QStringLiteral("none")});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const QByteArray frame = read(path(QStringLiteral("arrayadr.bin")));
    ASSERT_EQ(std::size_t(frame.size()), conversion::kFrameBytes);
    // The first byte covers upright pixels (0, 0) and (1, 0), and both must be code 6 from the
    // green rectangle.
    EXPECT_EQ(std::uint8_t(frame[0]), 0x66) << "the green background, fitted by crop";
}

TEST_F(ConvertCommand, ProgressLineOnlyOnATerminal)
{
    // script(1) gives the tool a terminal for stdout and stderr alike.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "script(1) is not installed";
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    const QString command = QStringLiteral("'%1' convert '%2' --dither none")
                                .arg(QStringLiteral(PALIMAR_CLI), kSample);
    // -q silences script's own messages, -e passes on the tool's exit code, -c runs the command,
    // and /dev/null discards the typescript file. The terminal's output then arrives on script's
    // stdout.
    process.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    ASSERT_TRUE(process.waitForFinished(60'000));
    const QString terminal = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << terminal.toStdString();
    // The progress line must reach the terminal, as it does not when stderr is a pipe.
    EXPECT_TRUE(terminal.contains(QStringLiteral("Разрезаем на 2  (1/2) 100%"))) << terminal.toStdString();
}

// A phone photo stored sideways (Exif orientation 8: turn a quarter anticlockwise)
// comes out upright; --no-exif-orientation takes it as stored, which the panel's
// own quarter turn then shows the other way round.
TEST_F(ConvertCommand, ExifOrientationTurnsThePhotoUnlessSwitchedOff)
{
    // Four distinct codes, one per quadrant of the stored picture, so each corner of the preview
    // shows which quadrant it came from.
    const int tl = 1, tr = 2, bl = 3, br = 5;
    const QImage stored = intake::test::quarterPicture(
        80, 40, {QColor(paletteRgb(tl)), QColor(paletteRgb(tr)), QColor(paletteRgb(bl)), QColor(paletteRgb(br))});
    write(path(QStringLiteral("phone.jpg")),
          intake::test::withApp1(intake::test::encode(stored, "JPG", 100), intake::test::exifBody(8, true)));
    struct Case {
        const char *option;
        std::array<int, 4> corners; // of the upright preview, in reading order
    };
    // nullptr means no extra option, i.e. the Exif turn is applied. The second case stores the
    // picture as is.
    for (const Case &c : {Case{nullptr, {tr, br, tl, bl}}, Case{"--no-exif-orientation", {bl, tl, br, tr}}}) {
        QStringList arguments{QStringLiteral("phone.jpg"), QStringLiteral("--dither"), QStringLiteral("none"),
                              QStringLiteral("--preview"), QStringLiteral("preview.png")};
        if (c.option)
            arguments << QLatin1String(c.option);
        const CliRun result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        const QImage preview(path(QStringLiteral("preview.png")));
        ASSERT_EQ(preview.size(), QSize(conversion::kUprightWidth, conversion::kUprightHeight));
        const int right = preview.width() - 1;
        const int bottom = preview.height() - 1;
        // Each failure names its case, using "upright" when no option was given.
        EXPECT_EQ(preview.pixel(0, 0), displayRgb(c.corners[0])) << (c.option ? c.option : "upright");
        EXPECT_EQ(preview.pixel(right, 0), displayRgb(c.corners[1])) << (c.option ? c.option : "upright");
        EXPECT_EQ(preview.pixel(0, bottom), displayRgb(c.corners[2])) << (c.option ? c.option : "upright");
        EXPECT_EQ(preview.pixel(right, bottom), displayRgb(c.corners[3])) << (c.option ? c.option : "upright");
    }
}

TEST_F(ConvertCommand, HelpNamesEveryOption)
{
    const CliRun result = run({QStringLiteral("--help")});
    EXPECT_EQ(result.exitCode, 0);
    // Both spellings of the output option, the INPUT argument and the usage text must all appear
    // in the help.
    for (const char *option : {"-o", "--output", "--fit", "--background", "--dither", "--bw",
                               "--listing", "--listing-halves", "--preview", "--seed", "--no-exif-orientation", "INPUT",
                               "palimar-cli convert"}) {
        EXPECT_TRUE(result.standardOutput.contains(QLatin1String(option))) << option;
    }
}

} // namespace
