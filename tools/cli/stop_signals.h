// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;

namespace cli {

// Calls `onStop` on the event loop's thread, once, after SIGINT or SIGTERM arrives.
// The handler only sets a flag, which a timer owned by `context` looks at ten times a
// second: nothing that is unsafe in a signal handler runs there.
void watchStopSignals(QObject *context, std::function<void()> onStop);

} // namespace cli
