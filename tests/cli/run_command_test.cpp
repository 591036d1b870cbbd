// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-cli run's schedule, folder, panel and configuration options as a user
// mistypes them, and palimar-cli status over the file run leaves.
#include "frame/panel_status.h"
#include "support/core_application.h"
#include "support/panel_emulator_process.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Outcome of one CLI process. run() sets exitCode to -1 when the process did not end normally, so
// a crash never reads as success or as the refusal code 1. Both output streams are decoded as
// UTF-8.
struct Ended {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Each test gets a fresh temporary folder holding pictures/ and config/. run() uses that folder as
// the working directory and settings home, so relative arguments such as "pictures", "bad.conf" or
// "frame.conf" resolve inside it.
class FrameCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends the test before any process is started or any file written.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("pictures")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("config")));
    }

    // Names are relative to the temporary folder, e.g. "config/Vorlund/palimar-frame-status.json".
    QString path(const QString &name) const { return m_dir.filePath(name); }

    void write(const QString &name, const QByteArray &text) const
    {
        // The file is truncated if it already exists, and QFile closes when out leaves scope. The
        // bytes are therefore on disk before the next run() starts the process.
        QFile out(path(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    // Runs in the temporary folder, with its own settings folder, so nothing of the
    // user's is read or written.
    Ended run(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // config/ is where the status tests put Vorlund/palimar-frame-status.json, so the CLI must
        // find its settings under XDG_CONFIG_HOME for those tests to see their file.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        // Removed so a value set in the developer's shell cannot change what the CLI does under
        // test.
        environment.remove(QStringLiteral("PALIMAR_PHOTO_BASE"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir.path());
        // PALIMAR_CLI is a compile-time string naming the program under test.
        process.start(QStringLiteral(PALIMAR_CLI), arguments);
        // A run still going after 60 seconds is recorded as a failure labelled with its arguments,
        // and the test goes on with whatever the process produced.
        EXPECT_TRUE(process.waitForFinished(60'000)) << arguments.join(' ').toStdString();
        // The exit code is taken only for a normal exit, so a crashed CLI never passes the
        // exit-code checks.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Removed with everything in it when the fixture is destroyed, so no test sees another's
    // files.
    QTemporaryDir m_dir;
};

// One command line the CLI must refuse. The message is matched as a substring of stderr, so
// entries that end at "--every: " pin only the option named, not the wording after it.
struct BadRun {
    const char *name;
    QStringList arguments;
    const char *message; // what stderr must hold
};

// Nothing here reaches a controller: each line is refused before the first picture.
const BadRun kBadRuns[] = {
    {"UnknownUnit", {"--host", "http://127.0.0.1:1", "--every", "15x"},
     "palimar-cli run: --every: '15x' is not an interval"},
    {"ZeroInterval", {"--host", "http://127.0.0.1:1", "--every", "0"}, "palimar-cli run: --every: "},
    {"IntervalOverAWeek", {"--host", "http://127.0.0.1:1", "--every", "8d"}, "palimar-cli run: --every: "},
    {"HourOutOfRange", {"--host", "http://127.0.0.1:1", "--at", "07:30,25:00"}, "palimar-cli run: --at: "},
    {"EmptyQuietWindow", {"--host", "http://127.0.0.1:1", "--quiet", "07:00-07:00"},
     "palimar-cli run: --quiet: "},
    {"QuietWindowWithoutEnd", {"--host", "http://127.0.0.1:1", "--quiet", "23:00"}, "palimar-cli run: --quiet: "},
    {"MissingFolder", {"--host", "http://127.0.0.1:1", "--folder", "no-such-folder"},
     "palimar-cli run: --folder 'no-such-folder' is not a folder"},
    {"UnknownOrder", {"--host", "http://127.0.0.1:1", "--folder", "pictures", "--order", "random"},
     "palimar-cli run: --order: "},
    {"OrderWithoutFolder", {"--host", "http://127.0.0.1:1", "--order", "name"},
     "palimar-cli run: --order needs --folder"},
    {"NoHost", {"--every", "1m"}, "palimar-cli run: --host is required"},
    {"HostTwice", {"--host", "http://127.0.0.1:1", "--host", "http://127.0.0.1:1/"},
     "palimar-cli run: --host: 127.0.0.1:1 is given twice"},
    {"HostNotHttp", {"--host", "http://127.0.0.1:1", "--host", "ftp://127.0.0.1"}, "palimar-cli run: --host: "},
    {"MissingConfig", {"--config", "missing.conf"}, "palimar-cli run: missing.conf: cannot be read"},
    {"ConfigErrorNamesLineAndKey", {"--config", "bad.conf"},
     "palimar-cli run: bad.conf:3: key 'every': '15x' is not an interval"},
    {"FlagChecksAfterConfig", {"--config", "good.conf", "--quiet", "25:00-07:00"}, "palimar-cli run: --quiet: "},
};

class RunRefuses : public FrameCommands, public testing::WithParamInterface<BadRun> {};

TEST_P(RunRefuses, BeforeTheFirstPictureWithAClearMessage)
{
    write(QStringLiteral("bad.conf"), "[schedule]\n# every quarter\nevery = 15x\n[panel hall]\nhost = http://127.0.0.1:1\n");
    write(QStringLiteral("good.conf"), "[schedule]\nevery = 15m\n[panel hall]\nhost = http://127.0.0.1:1\n");
    QStringList arguments = GetParam().arguments;
    // Table entries hold only the options; the subcommand is added here.
    arguments.prepend(QStringLiteral("run"));
    const Ended ended = run(arguments);
    // Every refusal must exit with code 1; stderr is printed when it does not.
    EXPECT_EQ(ended.exitCode, 1) << ended.standardError.toStdString();
    EXPECT_TRUE(ended.standardError.contains(QLatin1String(GetParam().message))) << ended.standardError.toStdString();
}

// The test names come from each entry's name, so names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Options, RunRefuses, testing::ValuesIn(kBadRuns),
                         [](const testing::TestParamInfo<BadRun> &test) { return std::string(test.param.name); });

TEST_F(FrameCommands, StatusBeforeAnyRunSaysSo)
{
    // The fresh config folder has no status file, which is the case this checks.
    const Ended ended = run({QStringLiteral("status")});
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_TRUE(ended.standardError.contains(QLatin1String("the frame has not sent anything yet")))
        << ended.standardError.toStdString();
}

TEST_F(FrameCommands, StatusPrintsEveryPanelsLastFrameAndError)
{
    frame::StatusBook book;
    // Hall is sent at 07:30:02 and study fails 60 seconds later, which gives the 07:31:02 in the
    // expected output.
    const QDateTime morning(QDate(2026, 12, 13), QTime(7, 30, 2));
    book.recordSent(QStringLiteral("hall"), QStringLiteral("http://192.168.1.50"), QStringLiteral("IMG_0042.jpg"),
                    QByteArray(32, 'a'), morning);
    book.recordFailure(QStringLiteral("study"), QStringLiteral("http://192.168.1.51"),
                       QStringLiteral("erase: Error: Connection refused"), morning.addSecs(60));
    ASSERT_TRUE(QDir(path(QStringLiteral("config"))).mkpath(QStringLiteral("Vorlund")));
    // Saved where the CLI looks: XDG_CONFIG_HOME, then Vorlund/palimar-frame-status.json.
    ASSERT_TRUE(book.save(path(QStringLiteral("config/Vorlund/palimar-frame-status.json"))));

    const Ended ended = run({QStringLiteral("status")});
    EXPECT_EQ(ended.exitCode, 0) << ended.standardError.toStdString();
    // The whole output is compared, order of lines included. A panel that only failed reads
    // "nothing sent yet" followed by its last error.
    EXPECT_EQ(ended.standardOutput,
              QStringLiteral("hall (http://192.168.1.50): IMG_0042.jpg sent 2026-12-13 07:30:02\n"
                             "study (http://192.168.1.51): nothing sent yet; last error 2026-12-13 07:31:02: "
                             "erase: Error: Connection refused\n"));
}

TEST_F(FrameCommands, StatusNamesADamagedFile)
{
    ASSERT_TRUE(QDir(path(QStringLiteral("config"))).mkpath(QStringLiteral("Vorlund")));
    // This is valid JSON whose "panels" is a number. The status command must still exit with 1 and
    // name the file as damaged.
    write(QStringLiteral("config/Vorlund/palimar-frame-status.json"), "{\"panels\": 7}");
    const Ended ended = run({QStringLiteral("status")});
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_TRUE(ended.standardError.contains(QLatin1String("palimar-frame-status.json' is damaged")))
        << ended.standardError.toStdString();
}

// Each panel of the configuration file converts with its own colour options; --colour
// given on the command line applies to all of them.
TEST_F(FrameCommands, ConfiguredPanelColoursReachEachPanelAndFlagsOverrideThem)
{
    testsupport::PanelEmulatorProcess hall;
    testsupport::PanelEmulatorProcess study;
    // An empty base means an emulator did not start; nothing below could reach it.
    ASSERT_FALSE(hall.base().isEmpty());
    ASSERT_FALSE(study.base().isEmpty());
    // The ramp runs red from 0 at x 0 to 255 at x 159, green from 0 to 255 down the rows, with
    // blue at 128. This wide spread of colours lets different colour options give different
    // frames.
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 159, y * 255 / 119, 128));
    ASSERT_TRUE(picture.save(path(QStringLiteral("pictures/ramp.png"))));
    // Only hall sets colour and tone keys, so study converts with the defaults. The source reads
    // the pictures folder made in SetUp.
    write(QStringLiteral("frame.conf"), QStringLiteral("[source]\nkind = folder\nfolder = pictures\n"
                                                       "[panel hall]\nhost = %1\ncolour = panel\ntone = off\n"
                                                       "[panel study]\nhost = %2\n")
                                            .arg(hall.base(), study.base())
                                            .toUtf8());

    // With one cycle the process ends after sending, so the exit code can be checked.
    const Ended own = run({QStringLiteral("run"), QStringLiteral("--config"), QStringLiteral("frame.conf"),
                           QStringLiteral("--cycles"), QStringLiteral("1")});
    ASSERT_EQ(own.exitCode, 0) << own.standardError.toStdString();
    // The start-up summary on stderr lists hall's configured options in parentheses and nothing
    // for study.
    EXPECT_TRUE(own.standardError.contains(
        QStringLiteral("'hall' at %1 (panel colours, measured inks, tone off), 'study' at %2,")
            .arg(hall.base(), study.base())))
        << own.standardError.toStdString();
    EXPECT_FALSE(own.standardError.contains(QLatin1String("not applied"))) << own.standardError.toStdString();
    const QByteArray studyFrame = study.get(QStringLiteral("/frame.png"));
    ASSERT_FALSE(studyFrame.isEmpty());
    // Different conversions must give different frames, or the override check below would prove
    // nothing.
    EXPECT_NE(hall.get(QStringLiteral("/frame.png")), studyFrame);

    // --colour exact on the command line must make both panels show, byte for byte, the frame
    // study showed with no colour key. The flag thereby replaces hall's configured colour and
    // tone.
    const Ended exact = run({QStringLiteral("run"), QStringLiteral("--config"), QStringLiteral("frame.conf"),
                             QStringLiteral("--cycles"), QStringLiteral("1"), QStringLiteral("--colour"),
                             QStringLiteral("exact")});
    ASSERT_EQ(exact.exitCode, 0) << exact.standardError.toStdString();
    EXPECT_EQ(hall.get(QStringLiteral("/frame.png")), studyFrame);
    EXPECT_EQ(study.get(QStringLiteral("/frame.png")), studyFrame);
}

} // namespace
