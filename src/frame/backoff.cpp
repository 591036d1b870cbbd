// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/backoff.h"

#include "frame/schedule_text.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace frame {

// The asserts keep failed() well defined: both delays must be above zero and the clock must be
// callable.
Backoff::Backoff(std::chrono::milliseconds longest, Clock clock, std::chrono::milliseconds first)
    : m_longest(longest), m_clock(std::move(clock)), m_first(first)
{
    assert(longest.count() > 0 && first.count() > 0 && m_clock);
}

std::chrono::milliseconds Backoff::failed()
{
    // The clock is read once, so on a first failure failingSince and nextAttempt come from the
    // same instant.
    const QDateTime now = m_clock();
    if (m_failures == 0)
        m_failingSince = now;
    ++m_failures;
    // Doubling starts from a wait no longer than the longest, so it never overflows
    // however long the controller stays away.
    m_delay = std::min(m_failures == 1 ? m_first : m_delay * 2, m_longest);
    m_nextAttempt = now.addMSecs(m_delay.count());
    return m_delay;
}

void Backoff::succeeded()
{
    m_failures = 0;
    m_delay = std::chrono::milliseconds{0};
    m_failingSince = {};
    m_nextAttempt = {};
}

// This must only be called after failed(); before that nextAttempt and failingSince are null and
// the retry time would be empty.
QString retryLine(const QString &panel, const QString &host, const QString &error, const Backoff &backoff)
{
    assert(backoff.failures() > 0);
    // The times show hours, minutes and seconds only, in 24-hour form.
    const QString clock = QStringLiteral("HH:mm:ss");
    return QStringLiteral("panel '%1' (%2) did not answer: %3; trying again in %4 at %5 (failing since %6, %7 %8)")
        .arg(panel, host, error, formatInterval(backoff.lastDelay()), backoff.nextAttempt().toString(clock),
             backoff.failingSince().toString(clock))
        .arg(backoff.failures())
        .arg(backoff.failures() == 1 ? QStringLiteral("try") : QStringLiteral("tries"));
}

} // namespace frame
