// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>

class QObject;

namespace cli {

// Calls `onStop` on the event loop's thread, once, after SIGINT or SIGTERM arrives.
// The handler only sets a flag, which a timer owned by `context` looks at ten times a
// second: nothing that is unsafe in a signal handler runs there.
void watchStopSignals(QObject *context, std::function<void()> onStop);

// For work without an event loop: after this, SIGINT or SIGTERM only sets the flag
// that stopSignalFlag() returns, for the work to look at as it goes.
void catchStopSignals();
[[nodiscard]] const std::atomic<bool> &stopSignalFlag();

} // namespace cli
