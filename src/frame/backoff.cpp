// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/backoff.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace frame {

Backoff::Backoff(std::chrono::milliseconds longest, Clock clock, std::chrono::milliseconds first)
    : m_longest(longest), m_clock(std::move(clock)), m_first(first)
{
    assert(longest.count() > 0 && first.count() > 0 && m_clock);
}

std::chrono::milliseconds Backoff::failed()
{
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

} // namespace frame
