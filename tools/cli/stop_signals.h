// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>

class QObject;

namespace cli {

// Calls `onStop` on the event loop's thread, once, as soon as SIGINT or SIGTERM
// arrives. The handler sets a flag and writes a byte into a pipe whose reading end a
// socket notifier owned by `context` watches, so the loop wakes at once, however busy
// it is with network traffic; nothing unsafe in a signal handler runs there. One
// watch at a time per process.
void watchStopSignals(QObject *context, std::function<void()> onStop);

// For work without an event loop: after this, SIGINT or SIGTERM only sets the flag
// that stopSignalFlag() returns, for the work to look at as it goes.
void catchStopSignals();

// Set once SIGINT or SIGTERM has arrived (after catchStopSignals or
// watchStopSignals). Any thread may read it; long work that keeps the event loop from
// running (a conversion) looks at it between rows, so a stop takes effect within a
// fraction of a second.
[[nodiscard]] const std::atomic<bool> &stopSignalFlag();

} // namespace cli
