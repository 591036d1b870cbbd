// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frame/clock.h"

#include <QDateTime>
#include <QString>

#include <chrono>

namespace frame {

// How long to wait before trying a controller that did not answer again: 30 s after
// the first failure, then twice as long after each further one (1 min, 2 min, 4 min …),
// never longer than `longest` (the frame's interval, so a panel that comes back is
// served no later than its next picture). A success starts again at the first delay.
// One per panel; pure: it keeps no timer, the caller arms its own.
class Backoff {
public:
    static constexpr std::chrono::milliseconds kFirstDelay{30'000};

    explicit Backoff(std::chrono::milliseconds longest, Clock clock = systemClock(),
                     std::chrono::milliseconds first = kFirstDelay);

    // Another attempt failed: the wait before the next one.
    [[nodiscard]] std::chrono::milliseconds failed();
    void succeeded();

    int failures() const { return m_failures; }
    // The wait failed() handed out last; zero while the controller answers.
    std::chrono::milliseconds lastDelay() const { return m_delay; }
    // When the failures began; null while the controller answers.
    const QDateTime &failingSince() const { return m_failingSince; }
    // When the caller should try again; null while the controller answers.
    const QDateTime &nextAttempt() const { return m_nextAttempt; }

private:
    std::chrono::milliseconds m_longest;
    Clock m_clock;
    std::chrono::milliseconds m_first;
    std::chrono::milliseconds m_delay{0}; // the last wait handed out
    int m_failures = 0;
    QDateTime m_failingSince;
    QDateTime m_nextAttempt;
};

// The log line for a panel whose controller did not answer, after `backoff.failed()`:
// "panel 'hall' (http://192.168.1.50) did not answer: <error>; trying again in 2m at
// 04:52:30 (failing since 04:50:00, 3 tries)".
[[nodiscard]] QString retryLine(const QString &panel, const QString &host, const QString &error,
                                const Backoff &backoff);

} // namespace frame
