// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <optional>

class QCommandLineParser;

namespace cli {

// How a command's command line began: its application object, and the exit code when
// the line already settled the run.
struct CommandStart {
    std::unique_ptr<QCoreApplication> application;
    std::optional<int> exitCode;
};

// The opening every command shares: parses its arguments with `parser` (which holds
// the command's options and --help), makes the application object (drawing text when
// `drawsText`, asked only of a line that parsed, says so) and settles two cases. A
// line that does not parse prints "palimar-cli NAME: <why>" and a pointer to --help on
// stderr (exit code 1); --help prints the help, whose usage line names
// "palimar-cli NAME", on stdout (exit code 0). `argc` must outlive the application.
CommandStart startCommand(const char *name, QCommandLineParser &parser, int &argc, char **argv,
                          const std::function<bool(const QCommandLineParser &)> &drawsText = {});

} // namespace cli
