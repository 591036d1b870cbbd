// SPDX-License-Identifier: GPL-3.0-or-later
// The opening every palimar-cli command shares: --help and a command line that does
// not parse.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Outcome of one finished run of the tool. exitCode stays -1 when the process did not exit
// normally.
struct Ended {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Starts the program named by PALIMAR_CLI with the given arguments and waits up to 60 seconds. It
// then collects the exit code and both output streams, decoded as UTF-8. A timeout is recorded as
// a test failure that names the arguments, but the run still returns whatever was read.
Ended runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(PALIMAR_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(60'000)) << arguments.join(' ').toStdString();
    // A crash yields -1 instead of the meaningless exit code Qt reports for it, so an expected 0
    // or 1 cannot pass by accident.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The parameter is the subcommand name. command() turns it into a QString, used both to build the
// command line and to fill %1 in the expected texts.
class CommandStart : public testing::TestWithParam<const char *> {
protected:
    QString command() const { return QString::fromLatin1(GetParam()); }
};

TEST_P(CommandStart, HelpNamesTheCommandInItsUsageLine)
{
    const Ended ended = runCli({command(), QStringLiteral("--help")});
    EXPECT_EQ(ended.exitCode, 0);
    // The usage line must open the output, with the command filled in, e.g. "Usage: palimar-cli
    // send [options]" for send.
    EXPECT_TRUE(ended.standardOutput.startsWith(QStringLiteral("Usage: palimar-cli %1 [options]").arg(command())))
        << ended.standardOutput.toStdString();
    EXPECT_TRUE(ended.standardError.isEmpty()) << ended.standardError.toStdString();
}

TEST_P(CommandStart, UnknownOptionNamesTheCommandAndPointsToHelp)
{
    const Ended ended = runCli({command(), QStringLiteral("--no-such-option")});
    EXPECT_EQ(ended.exitCode, 1);
    // The whole of stderr must be exactly these two lines. The option is quoted without its
    // leading dashes, and each line ends in a newline.
    EXPECT_EQ(ended.standardError, QStringLiteral("palimar-cli %1: Unknown option 'no-such-option'.\n"
                                                  "Run 'palimar-cli %1 --help' for the options.\n")
                                       .arg(command()))
        << ended.standardError.toStdString();
    EXPECT_TRUE(ended.standardOutput.isEmpty()) << ended.standardOutput.toStdString();
}

// Each of the four subcommands runs both tests. The lambda names each instance after its command,
// so a failure reads as, for example, .../status.
INSTANTIATE_TEST_SUITE_P(Commands, CommandStart, testing::Values("convert", "send", "run", "status"),
                         [](const testing::TestParamInfo<const char *> &test) {
                             return std::string(test.param);
                         });

// One refused address. name labels the test instance, and rule is a substring that stderr must
// contain.
struct HostCase {
    const char *name;
    const char *command;
    const char *host;
    const char *rule; // what the error must say
    // Lets PrintToStringParamName use name as the instance name.
    friend std::ostream &operator<<(std::ostream &out, const HostCase &c) { return out << c.name; }
};

class ControllerAddress : public testing::TestWithParam<HostCase> {};

// Only http and https reach a controller; anything else ends with the rule it broke,
// before any request is made.
TEST_P(ControllerAddress, OtherThanHttpIsRefusedWithTheRule)
{
    // Only --host is given, so any failure comes from checking the address itself.
    const Ended ended = runCli({QString::fromLatin1(GetParam().command), QStringLiteral("--host"),
                                QString::fromLatin1(GetParam().host)});
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_TRUE(ended.standardError.contains(QLatin1String(GetParam().rule))) << ended.standardError.toStdString();
    // Guards against the refusal arriving as a generic error that does not say which rule was
    // broken.
    EXPECT_FALSE(ended.standardError.contains(QLatin1String("Unknown error")));
}

// Three refused shapes are covered: a scheme other than http or https (including none at all), a
// URL carrying a query, and a URL with no host.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ControllerAddress,
    testing::Values(HostCase{"RunFile", "run", "file:///etc/passwd", "the scheme must be http or https"},
                    HostCase{"RunNoScheme", "run", "192.168.1.50", "the scheme must be http or https"},
                    HostCase{"RunFtp", "run", "ftp://panel", "the scheme must be http or https"},
                    HostCase{"RunQuery", "run", "http://panel/?x=1", "query or fragment"},
                    HostCase{"SendFile", "send", "file:///tmp", "the scheme must be http or https"},
                    HostCase{"SendNoHost", "send", "http://", "no host name"}),
    testing::PrintToStringParamName());

} // namespace
