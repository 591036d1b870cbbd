// SPDX-License-Identifier: GPL-3.0-or-later
#include "stop_signals.h"

#include <QTimer>

#include <atomic>
#include <csignal>

namespace cli {

namespace {

// Process-wide and never reset, so once it is set, every later poll and every stopSignalFlag()
// reader sees a stop.
std::atomic<bool> stopSignalled{false};

extern "C" void markStop(int)
{
    stopSignalled.store(true);
}

constexpr int kPollMilliseconds = 100;

} // namespace

void watchStopSignals(QObject *context, std::function<void()> onStop)
{
    // Storing to a lock-free atomic is allowed inside a signal handler, which is what markStop
    // does.
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::signal(SIGINT, markStop);
    std::signal(SIGTERM, markStop);
    // The timer is a child of `context` and is deleted with it.
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, onStop = std::move(onStop)] {
        if (!stopSignalled.load())
            return;
        // The timer is stopped before onStop runs, so onStop runs only once even though the flag
        // stays set.
        poll->stop();
        onStop();
    });
    poll->start(kPollMilliseconds);
}

void catchStopSignals()
{
    std::signal(SIGINT, markStop);
    std::signal(SIGTERM, markStop);
}

const std::atomic<bool> &stopSignalFlag()
{
    return stopSignalled;
}

} // namespace cli
