// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-cli convert's colour options, run as a user runs them.
#include "colour/ink_palette.h"
#include "conversion/frame_buffer.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

// Only the exit code and stderr are kept, since these tests never read stdout.
struct CliRun {
    int exitCode = -1;
    QString standardError;
};

class PanelColourCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Every pixel of the ramp differs: red follows x, green follows y, and blue cycles with x
        // + y. For example, (159, 119) gives (255, 255, 22).
        QImage picture(160, 120, QImage::Format_RGB32);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                picture.setPixel(x, y, qRgb(x * 255 / 159, y * 255 / 119, (x + y) % 256));
        ASSERT_TRUE(picture.save(path(QStringLiteral("ramp.png"))));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Prepends "convert ramp.png", so each test passes only the options under test.
    CliRun run(QStringList arguments) const
    {
        arguments.prepend(QStringLiteral("ramp.png"));
        arguments.prepend(QStringLiteral("convert"));
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(PALIMAR_CLI), arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    // Reads a frame from the temporary directory, defaulting to arrayadr.bin. The result is empty
    // if the file is missing.
    QByteArray frame(const QString &name = QStringLiteral("arrayadr.bin")) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(PanelColourCommand, ExactIsTheDefault)
{
    // The same ramp is converted three times, to separate files, so the three frames can be
    // compared.
    ASSERT_EQ(run({QStringLiteral("-o"), QStringLiteral("default.bin")}).exitCode, 0);
    ASSERT_EQ(run({QStringLiteral("-o"), QStringLiteral("exact.bin"), QStringLiteral("--colour"),
                   QStringLiteral("exact")})
                  .exitCode,
              0);
    ASSERT_EQ(run({QStringLiteral("-o"), QStringLiteral("panel.bin"), QStringLiteral("--colour"),
                   QStringLiteral("panel")})
                  .exitCode,
              0);
    EXPECT_EQ(frame(QStringLiteral("default.bin")), frame(QStringLiteral("exact.bin")));
    // Panel colour must actually change the result, or the equality above would prove nothing.
    EXPECT_NE(frame(QStringLiteral("default.bin")), frame(QStringLiteral("panel.bin")));
    EXPECT_EQ(std::size_t(frame(QStringLiteral("panel.bin")).size()), conversion::kFrameBytes);
}

// The preview shows the inks as the chosen palette says the panel shows them.
TEST_F(PanelColourCommand, PreviewIsPaintedInThePalettesColours)
{
    const CliRun result = run({QStringLiteral("--colour"), QStringLiteral("panel"), QStringLiteral("--palette"),
                               QStringLiteral("measured"), QStringLiteral("--preview"), QStringLiteral("p.png")});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const QImage preview(path(QStringLiteral("p.png")));
    ASSERT_EQ(preview.size(), QSize(conversion::kUprightWidth, conversion::kUprightHeight));
    // Collects the shown colour of every ink in the measured palette. Each sampled preview pixel
    // must be one of these.
    std::set<QRgb> inks;
    for (int ink = 0; ink < colour::kInkCount; ++ink) {
        const colour::Rgb c = colour::measuredInks().shown(ink);
        inks.insert(qRgb(c.red, c.green, c.blue));
    }
    // Sampling on steps of 37 rows and 13 columns covers the whole preview without checking every
    // pixel.
    for (int y = 0; y < preview.height(); y += 37)
        for (int x = 0; x < preview.width(); x += 13)
            ASSERT_TRUE(inks.count(preview.pixel(x, y))) << x << ", " << y;
}

TEST_F(PanelColourCommand, TakesAPaletteFile)
{
    QFile file(path(QStringLiteral("inks.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A palette file names all six inks with hex colours.
    file.write(R"({"black": "#101010", "white": "#c0c0c0", "yellow": "#c0c000", "red": "#800000",
                   "blue": "#000080", "green": "#008000"})");
    file.close();
    const CliRun result = run({QStringLiteral("--colour"), QStringLiteral("panel"), QStringLiteral("--palette"),
                               QStringLiteral("inks.json"), QStringLiteral("--tone"), QStringLiteral("off")});
    // Only success is checked: the file and --tone off must be accepted together with panel
    // colour.
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
}

struct BadOption {
    const char *name;
    QStringList arguments;
    const char *message;

    friend std::ostream &operator<<(std::ostream &out, const BadOption &c) { return out << c.name; }
};

class BadColourOptions : public PanelColourCommand, public ::testing::WithParamInterface<BadOption> {};

TEST_P(BadColourOptions, EndInAClearMessageAndWriteNoFrame)
{
    const CliRun result = run(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains(QLatin1String(GetParam().message))) << result.standardError.toStdString();
    // Each run starts in a fresh directory, so a frame file there could only have come from the
    // failed run.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("arrayadr.bin"))));
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadColourOptions,
    ::testing::Values(
        BadOption{"Colour", {QStringLiteral("--colour"), QStringLiteral("vivid")}, "bad --colour 'vivid'"},
        BadOption{"Tone", {QStringLiteral("--tone"), QStringLiteral("high")}, "bad --tone 'high'"},
        BadOption{"MissingPaletteFile", {QStringLiteral("--palette"), QStringLiteral("nowhere.json")},
                  "cannot read the palette file"},
        BadOption{"EmptyPalette", {QStringLiteral("--palette="), QStringLiteral("--colour=panel")},
                  "bad --palette"}),
    ::testing::PrintToStringParamName());

} // namespace
