// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace cli {

// A subcommand of palimar-cli. `run` gets main's arguments unchanged (argv[1] is the
// command's name), makes its own application object and returns the exit code.
struct Command {
    const char *name;
    const char *summary;
    int (*run)(int argc, char **argv);
};

int runConvert(int argc, char **argv);
int runSend(int argc, char **argv);
int runFrame(int argc, char **argv);
int runStatus(int argc, char **argv);

} // namespace cli
