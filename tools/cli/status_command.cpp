// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-cli status: what `palimar-cli run` last did with each panel.
#include "command_application.h"
#include "commands.h"
#include "stored_counter.h"

#include "frame/panel_status.h"
#include "frame/stored_settings.h"

#include <QCommandLineParser>

#include <cstdio>

namespace cli {

// Takes no positional arguments. Reads the status book from the state file named
// kFrameStatusFileName and prints one line for each entry of describe(). If the file cannot be
// loaded, the error is printed and the exit code is 1.
int runStatus(int argc, char **argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints, for each panel of the picture frame ('palimar-cli run'), the last frame sent, when, and "
        "the last error, as the frame wrote them beside the window's settings."));
    parser.addHelpOption();
    const CommandStart start = startCommand("status", parser, argc, argv);
    if (start.exitCode)
        return *start.exitCode;
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "palimar-cli status: takes no arguments\n");
        return 1;
    }
    // The path comes from frameStatePath, the same place `palimar-cli run` writes to.
    conversion::Result<frame::StatusBook> book =
        frame::StatusBook::load(frame::frameStatePath(QLatin1String(kFrameStatusFileName)));
    if (!book) {
        std::fprintf(stderr, "palimar-cli status: %s\n", book.error().message.c_str());
        return 1;
    }
    for (const QString &line : book->describe())
        std::printf("%s\n", qPrintable(line));
    return 0;
}

} // namespace cli
