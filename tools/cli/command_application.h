// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace cli {

// Decoding may render SVG text, which needs a QGuiApplication. Unless the user asked
// for a platform, use the offscreen one so the tool also runs without a display.
// Call before the application object is made.
void preferOffscreenPlatform();

// The running application's arguments as a command's parser wants them: the program
// first, the command's own name (argv[1]) left out.
QStringList commandArguments();

} // namespace cli
