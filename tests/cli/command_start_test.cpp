// SPDX-License-Identifier: GPL-3.0-or-later
// The opening every palimar-cli command shares: --help and a command line that does
// not parse.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Ended {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

Ended runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(PALIMAR_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(60'000)) << arguments.join(' ').toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class CommandStart : public testing::TestWithParam<const char *> {
protected:
    QString command() const { return QString::fromLatin1(GetParam()); }
};

TEST_P(CommandStart, HelpNamesTheCommandInItsUsageLine)
{
    const Ended ended = runCli({command(), QStringLiteral("--help")});
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_TRUE(ended.standardOutput.startsWith(QStringLiteral("Usage: palimar-cli %1 [options]").arg(command())))
        << ended.standardOutput.toStdString();
    EXPECT_TRUE(ended.standardError.isEmpty()) << ended.standardError.toStdString();
}

TEST_P(CommandStart, UnknownOptionNamesTheCommandAndPointsToHelp)
{
    const Ended ended = runCli({command(), QStringLiteral("--no-such-option")});
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_EQ(ended.standardError, QStringLiteral("palimar-cli %1: Unknown option 'no-such-option'.\n"
                                                  "Run 'palimar-cli %1 --help' for the options.\n")
                                       .arg(command()))
        << ended.standardError.toStdString();
    EXPECT_TRUE(ended.standardOutput.isEmpty()) << ended.standardOutput.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandStart, testing::Values("convert", "send", "run"),
                         [](const testing::TestParamInfo<const char *> &test) {
                             return std::string(test.param);
                         });

} // namespace
