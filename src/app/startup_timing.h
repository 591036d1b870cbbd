// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QWidget;

namespace app {

// With PALIMAR_STARTUP_TIMING=1 in the environment, prints to standard error the
// time from the process's start to the window's first paint and, a few seconds
// later, the idle process's resident memory. Does nothing otherwise.
void watchStartup(QWidget &window);

// Milliseconds since the kernel started this process (Linux); -1 where unknown.
[[nodiscard]] qint64 millisecondsSinceProcessStart();
// The process's resident set size in kB (Linux); -1 where unknown.
[[nodiscard]] qint64 residentKilobytes();

} // namespace app
