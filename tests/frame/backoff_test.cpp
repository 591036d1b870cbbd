// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/backoff.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

class BackoffTest : public testing::Test {
protected:
    QDateTime m_now{QDate(2026, 12, 13), QTime(4, 0), QTimeZone::utc()};
    frame::Clock m_clock = [this] { return m_now; };
};

TEST_F(BackoffTest, DoublesFromThirtySecondsUpToTheInterval)
{
    frame::Backoff backoff(10min, m_clock);
    std::vector<milliseconds> delays;
    for (int i = 0; i < 7; ++i)
        delays.push_back(backoff.failed());
    EXPECT_EQ(delays, (std::vector<milliseconds>{30s, 1min, 2min, 4min, 8min, 10min, 10min}));
    EXPECT_EQ(backoff.failures(), 7);
}

TEST_F(BackoffTest, SuccessStartsAgainAtTheFirstDelay)
{
    frame::Backoff backoff(1h, m_clock);
    (void)backoff.failed();
    (void)backoff.failed();
    backoff.succeeded();
    EXPECT_EQ(backoff.failures(), 0);
    EXPECT_FALSE(backoff.failingSince().isValid());
    EXPECT_FALSE(backoff.nextAttempt().isValid());
    EXPECT_EQ(backoff.failed(), 30s);
}

TEST_F(BackoffTest, KnowsSinceWhenAndWhenNext)
{
    frame::Backoff backoff(1h, m_clock);
    const QDateTime start = m_now;
    (void)backoff.failed();
    EXPECT_EQ(backoff.nextAttempt(), start.addSecs(30));
    m_now = m_now.addSecs(30);
    (void)backoff.failed();
    EXPECT_EQ(backoff.failingSince(), start);
    EXPECT_EQ(backoff.nextAttempt(), m_now.addSecs(60));
}

TEST_F(BackoffTest, AnIntervalShorterThanTheFirstDelayWins)
{
    frame::Backoff backoff(20s, m_clock);
    EXPECT_EQ(backoff.failed(), 20s);
    EXPECT_EQ(backoff.failed(), 20s);
}

TEST_F(BackoffTest, NeverOverflowsHoweverLongItFails)
{
    frame::Backoff backoff(std::chrono::duration_cast<milliseconds>(std::chrono::hours(24 * 7)), m_clock);
    milliseconds last{0};
    for (int i = 0; i < 200; ++i)
        last = backoff.failed();
    EXPECT_EQ(last, std::chrono::hours(24 * 7));
}

TEST_F(BackoffTest, ALogLineSaysWhoWhyAndWhen)
{
    frame::Backoff backoff(1h, m_clock);
    (void)backoff.failed();
    m_now = m_now.addSecs(30);
    (void)backoff.failed();
    EXPECT_EQ(frame::retryLine("hall", "http://192.168.1.50", "connection refused", backoff).toStdString(),
              "panel 'hall' (http://192.168.1.50) did not answer: connection refused; trying again in 1m at "
              "04:01:30 (failing since 04:00:00, 2 tries)");
}

} // namespace
