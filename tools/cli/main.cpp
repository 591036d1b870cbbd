// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-cli: the command-line front end over the same libraries as the window.
#include "commands.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Dispatches the first argument to one of the four subcommands in the table below and prints usage
// otherwise. The chosen command gets the whole argc and argv, with its own name still at argv[1],
// and its return value becomes the exit code.
constexpr std::array kCommands{
    cli::Command{"convert", "turn a picture file into the panel's frame file", cli::runConvert},
    cli::Command{"send", "send a frame file to the panel's controller", cli::runSend},
    cli::Command{"run", "keep the panels fresh with stock photos or your own pictures", cli::runFrame},
    cli::Command{"status", "what the picture frame last sent to each panel", cli::runStatus},
};

void printUsage(std::FILE *stream)
{
    std::fprintf(stream, "Usage: palimar-cli COMMAND [OPTIONS]\n\nCommands:\n");
    // %-10s pads each name to ten columns so the summaries line up.
    for (const cli::Command &command : kCommands)
        std::fprintf(stream, "  %-10s %s\n", command.name, command.summary);
    std::fprintf(stream, "\nRun 'palimar-cli COMMAND --help' for a command's options.\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Running with no command is a usage error: usage goes to stderr with exit code 1, while an
    // explicit --help or -h goes to stdout with 0.
    if (argc < 2) {
        printUsage(stderr);
        return 1;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printUsage(stdout);
        return 0;
    }
    // Names are matched exactly and case-sensitively.
    for (const cli::Command &command : kCommands) {
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc, argv);
    }
    std::fprintf(stderr, "palimar-cli: unknown command '%s'\n\n", argv[1]);
    printUsage(stderr);
    return 1;
}
