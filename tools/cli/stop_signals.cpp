// SPDX-License-Identifier: GPL-3.0-or-later
#include "stop_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

std::atomic<bool> signalled{false};
// The self-pipe: the handler writes to [1], the event loop reads [0].
int wakePipe[2] = {-1, -1};

extern "C" void markStop(int)
{
    const int savedErrno = errno;
    signalled.store(true);
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing more to do then.
    if (wakePipe[1] >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

bool makeWakePipe()
{
    if (wakePipe[0] >= 0)
        return true;
    if (::pipe(wakePipe) != 0)
        return false;
    for (const int fd : wakePipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

void drainWakePipe()
{
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

void catchStopSignals()
{
    static_assert(std::atomic<bool>::is_always_lock_free);
    if (!makeWakePipe())
        std::perror("palimar-cli: cannot make the pipe that stop signals wake the event loop through");
    struct sigaction action = {};
    action.sa_handler = markStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
}

void watchStopSignals(QObject *context, std::function<void()> onStop)
{
    catchStopSignals();
    if (wakePipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, onStop = std::move(onStop)] {
        drainWakePipe();
        notifier->setEnabled(false);
        onStop();
    });
}

const std::atomic<bool> &stopSignalFlag()
{
    return signalled;
}

} // namespace cli
