// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <memory>

class QCoreApplication;

namespace cli {

// The command's arguments as its parser wants them: the program first, the command's
// own name (argv[1]) left out. Needs no application object.
QStringList commandArguments(int argc, char **argv);

// The application object of a command. Drawing text (SVG pictures may hold some)
// needs a QGuiApplication, which costs tens of milliseconds to start, so it is made
// only when asked for, on the offscreen platform unless the user chose one. Qt's own
// warnings stay off stderr, where our error messages go; QT_LOGGING_RULES brings
// them back. `argc` must outlive the object.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv, bool drawsText);

} // namespace cli
