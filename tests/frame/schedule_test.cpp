// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/schedule.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;

// Needs the system's time zone data; without it the zone is invalid and BerlinTest skips.
const QTimeZone kBerlin("Europe/Berlin");

QDateTime utc(const char *text)
{
    // The inputs carry a Z and are converted to UTC, so they do not depend on the machine's local
    // zone.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

std::string shown(const QDateTime &time)
{
    // nextAfter returns Berlin wall-clock times; printing them in UTC keeps the expected strings
    // free of the offset.
    return time.toUTC().toString(Qt::ISODate).toStdString();
}

// Builds rules from text, where an empty string leaves that rule out; each non-empty text must be
// valid, because its parse result is taken directly.
frame::Schedule schedule(const char *every, const char *at, const char *quiet)
{
    frame::ScheduleRules rules;
    if (*every)
        rules.every = *frame::parseInterval(QString::fromLatin1(every));
    if (*at)
        rules.at = *frame::parseTimesOfDay(QString::fromLatin1(at));
    if (*quiet)
        rules.quiet = *frame::parseQuietWindows(QString::fromLatin1(quiet));
    // create checks the rules as a whole, as the whole-day quiet case below shows.
    auto created = frame::Schedule::create(rules, kBerlin);
    EXPECT_TRUE(created.ok());
    return *created;
}

class BerlinTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skips instead of failing, so machines without zone data still run the rest.
        if (!kBerlin.isValid())
            GTEST_SKIP() << "no time zone data for Europe/Berlin";
    }
};

// Times in UTC; Berlin is UTC+2 in summer, UTC+1 in winter. In 2026 the clocks go
// forward at 02:00 on 29 March and back at 03:00 on 25 October.
struct NextCase {
    const char *name;
    const char *every;
    const char *at;
    const char *quiet;
    const char *last;
    // Both times are UTC text: last is the previous refresh, next the one expected after it.
    const char *next;

    friend std::ostream &operator<<(std::ostream &out, const NextCase &c) { return out << c.name; }
};

class NextRefresh : public BerlinTest, public testing::WithParamInterface<NextCase> {};

TEST_P(NextRefresh, ComesWhenTheRulesSay)
{
    const NextCase &c = GetParam();
    const QDateTime next = schedule(c.every, c.at, c.quiet).nextAfter(utc(c.last));
    EXPECT_EQ(shown(next), c.next);
    // The result must be in the Berlin zone, not UTC, so that log lines show local time.
    EXPECT_EQ(next.timeZone(), kBerlin) << "log lines show the wall clock";
}

// Worked in Berlin time: EarlierOfIntervalAndTime starts at 06:00, the interval gives 08:00 and
// the time of day 07:30, so 07:30 (05:30Z) wins. TouchingWindowsChain reaches 12:15, inside
// 12:00-13:00, whose end opens 13:00-14:00, so it waits to 14:00 (12:00Z).
// QuietAgainInTheRepeatedHour: 02:55 summer time plus ten minutes is 02:05 winter time, quiet
// again until 02:45 (01:45Z). SkippedTimeIsTheMomentOfTheJump: 02:30 never exists that night, so
// the refresh comes at the jump, 01:00Z.
INSTANTIATE_TEST_SUITE_P(
    Schedule, NextRefresh,
    testing::Values(
        NextCase{"Interval", "15m", "", "", "2026-06-01T08:00:00Z", "2026-06-01T08:15:00Z"},
        NextCase{"Seconds", "90s", "", "", "2026-06-01T08:00:00Z", "2026-06-01T08:01:30Z"},
        NextCase{"NothingGivenIsEveryMinute", "", "", "", "2026-06-01T08:00:00Z", "2026-06-01T08:01:00Z"},
        NextCase{"NextTimeOfDay", "", "07:30,19:00", "", "2026-06-01T06:00:00Z", "2026-06-01T17:00:00Z"},
        NextCase{"AtATimeOfDayTheNextDaysFirst", "", "07:30,19:00", "", "2026-06-01T17:00:00Z",
                 "2026-06-02T05:30:00Z"},
        NextCase{"EarlierOfIntervalAndTime", "2h", "07:30", "", "2026-06-01T04:00:00Z", "2026-06-01T05:30:00Z"},
        NextCase{"QuietAcrossMidnightWaitsForItsEnd", "1h", "", "23:00-07:00", "2026-06-01T20:30:00Z",
                 "2026-06-02T05:00:00Z"},
        NextCase{"QuietEndIsFree", "30m", "", "23:00-07:00", "2026-06-02T04:30:00Z", "2026-06-02T05:00:00Z"},
        NextCase{"TimeOfDayInsideQuietMovesToItsEnd", "", "03:00", "23:00-07:00", "2026-06-01T12:00:00Z",
                 "2026-06-02T05:00:00Z"},
        NextCase{"TouchingWindowsChain", "30m", "", "12:00-13:00,13:00-14:00", "2026-06-01T09:45:00Z",
                 "2026-06-01T12:00:00Z"},
        NextCase{"SkippedTimeIsTheMomentOfTheJump", "", "02:30", "", "2026-03-28T11:00:00Z",
                 "2026-03-29T01:00:00Z"},
        NextCase{"AfterTheJumpTheNextDay", "", "02:30", "", "2026-03-29T01:00:00Z", "2026-03-30T00:30:00Z"},
        NextCase{"RepeatedTimeCountsFirst", "", "02:30", "", "2026-10-24T10:00:00Z", "2026-10-25T00:30:00Z"},
        NextCase{"RepeatedTimeCountsOnce", "", "02:30", "", "2026-10-25T00:30:00Z", "2026-10-26T01:30:00Z"},
        NextCase{"IntervalIsElapsedTimeAcrossTheJump", "1h", "", "", "2026-03-29T00:30:00Z",
                 "2026-03-29T01:30:00Z"},
        NextCase{"QuietEndSkippedByTheJump", "15m", "", "01:00-02:30", "2026-03-28T23:50:00Z",
                 "2026-03-29T01:00:00Z"},
        NextCase{"QuietAgainInTheRepeatedHour", "10m", "", "02:00-02:45", "2026-10-25T00:55:00Z",
                 "2026-10-25T01:45:00Z"}),
    [](const testing::TestParamInfo<NextCase> &c) { return std::string(c.param.name); });

TEST_F(BerlinTest, FirstRefreshIsAtOnceUnlessQuiet)
{
    const frame::Schedule nights = schedule("15m", "", "23:00-07:00");
    // first gives the start time itself unless it is quiet; 22:00Z is midnight in Berlin, inside
    // the window, so it moves to 07:00 local (05:00Z).
    EXPECT_EQ(shown(nights.first(utc("2026-06-01T10:00:00Z"))), "2026-06-01T10:00:00Z");
    EXPECT_EQ(shown(nights.first(utc("2026-06-01T22:00:00Z"))), "2026-06-02T05:00:00Z");
    // The window's start is quiet (21:00Z is 23:00 local) and its end is not (05:00Z is 07:00
    // local).
    EXPECT_TRUE(nights.isQuiet(utc("2026-06-01T21:00:00Z")));
    EXPECT_FALSE(nights.isQuiet(utc("2026-06-01T20:59:59Z")));
    EXPECT_FALSE(nights.isQuiet(utc("2026-06-02T05:00:00Z")));
}

TEST_F(BerlinTest, ADayOfRefreshesAtFixedTimesComesOutRight)
{
    const frame::Schedule day = schedule("", "07:30,12:00,19:00", "");
    QDateTime last = utc("2026-06-01T00:00:00Z");
    QStringList seen;
    for (int step = 0; step < 4; ++step) {
        last = day.nextAfter(last);
        // last.time() reads the Berlin wall clock because nextAfter returns Berlin times; starting
        // at 02:00 local, the fourth call wraps to the next day's first time.
        seen.push_back(last.time().toString(u"HH:mm"));
    }
    EXPECT_EQ(seen, (QStringList{"07:30", "12:00", "19:00", "07:30"}));
}

TEST(ScheduleRules, QuietHoursMayNotCoverTheWholeDay)
{
    frame::ScheduleRules rules;
    // Together these two windows leave no free minute, which create refuses.
    rules.quiet = *frame::parseQuietWindows(QStringLiteral("00:00-12:00, 12:00-00:00"));
    auto refused = frame::Schedule::create(rules, QTimeZone::utc());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "the quiet hours cover the whole day: the panel would never change");

    // This window wraps past midnight and leaves only 07:59 to 08:00 free; in UTC, from 09:00 the
    // next free moment is 07:59 the following day.
    rules.quiet = *frame::parseQuietWindows(QStringLiteral("08:00-07:59"));
    auto oneMinute = frame::Schedule::create(rules, QTimeZone::utc());
    ASSERT_TRUE(oneMinute.ok());
    EXPECT_EQ(shown(oneMinute->nextAfter(utc("2026-06-01T09:00:00Z"))), "2026-06-02T07:59:00Z");
}

struct IntervalCase {
    const char *text;
    long long seconds; // 0: refused
    const char *error; // part of the message when refused
};

class IntervalText : public testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalText, ReadsAsPeopleWriteIt)
{
    const IntervalCase &c = GetParam();
    auto parsed = frame::parseInterval(QString::fromLatin1(c.text));
    // A non-zero seconds means the text must parse to exactly that many seconds; otherwise the
    // error message must contain the expected part.
    if (c.seconds) {
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        EXPECT_EQ(parsed->count(), c.seconds);
    } else {
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().message.find(c.error), std::string::npos) << parsed.error().message;
    }
}

// Units s, m, h and d may be combined, each once, in either case and with spaces; a bare number
// counts as seconds. Values run from 1 second to 7 days, so "-5" fails on the lower bound, and a
// number left without a unit after another unit, as in "1h30", is refused.
INSTANTIATE_TEST_SUITE_P(Schedule, IntervalText,
                         testing::Values(IntervalCase{"90s", 90, ""}, IntervalCase{"15m", 900, ""},
                                         IntervalCase{"2h", 7200, ""}, IntervalCase{"1d", 86400, ""},
                                         IntervalCase{"1h30m", 5400, ""}, IntervalCase{"1d 12h", 129600, ""},
                                         IntervalCase{" 15M ", 900, ""}, IntervalCase{"60", 60, ""},
                                         IntervalCase{"", 0, "it is empty"},
                                         IntervalCase{"15x", 0, "'15x' is not an interval: unknown unit 'x'"},
                                         IntervalCase{"0s", 0, "the shortest interval is 1 second"},
                                         IntervalCase{"-5", 0, "the shortest interval is 1 second"},
                                         IntervalCase{"8d", 0, "the longest interval is 7 days"},
                                         IntervalCase{"1h1h", 0, "the unit 'h' appears twice"},
                                         IntervalCase{"1.5h", 0, "write a number and a unit"},
                                         IntervalCase{"1h30", 0, "write a number and a unit"},
                                         IntervalCase{"h", 0, "write a number and a unit"}));

TEST(IntervalText, WrittenAsItIsRead)
{
    const struct {
        std::chrono::milliseconds interval;
        const char *text;
    } cases[] = {{30s, "30s"}, {90s, "1m30s"}, {2h, "2h"}, {24h + 30min, "1d30m"}, {7 * 24h, "7d"},
                 {1500ms, "1s"}, {0ms, "0s"}};
    for (const auto &c : cases) {
        EXPECT_EQ(frame::formatInterval(c.interval), c.text);
        // Only intervals of a second or more round-trip, since parseInterval refuses 0s; comparing
        // against the cast to seconds covers 1500 ms coming back as 1 s.
        if (c.interval >= 1s) {
            EXPECT_EQ(*frame::parseInterval(frame::formatInterval(c.interval)),
                      std::chrono::duration_cast<std::chrono::seconds>(c.interval));
        }
    }
}

TEST(TimesOfDayText, SortedEachOnce)
{
    // Hours may have one digit, so "7:30" and "07:30" are the same time and kept once; the result
    // is sorted.
    auto times = frame::parseTimesOfDay(QStringLiteral("19:00, 7:30,07:30"));
    ASSERT_TRUE(times.ok());
    EXPECT_EQ(*times, (std::vector<QTime>{QTime(7, 30), QTime(19, 0)}));
}

TEST(TimesOfDayText, RefusesWhatIsNoTime)
{
    // "24:00" and "07:60" are out of range, "7" has no minutes and the trailing comma leaves an
    // empty entry; each fails with the same phrase.
    for (const char *text : {"24:00", "07:60", "7.30", "", "07:30,", "7"}) {
        auto times = frame::parseTimesOfDay(QString::fromLatin1(text));
        ASSERT_FALSE(times.ok()) << text;
        EXPECT_NE(times.error().message.find("is not a time of day"), std::string::npos) << times.error().message;
    }
}

TEST(QuietWindowText, SeveralWindows)
{
    auto windows = frame::parseQuietWindows(QStringLiteral("23:00-07:00, 12:00 - 13:30"));
    ASSERT_TRUE(windows.ok());
    // Spaces around the dash are allowed, and windows keep their written order instead of being
    // sorted: the 23:00 one stays first.
    EXPECT_EQ(*windows, (std::vector<frame::QuietWindow>{{QTime(23, 0), QTime(7, 0)}, {QTime(12, 0), QTime(13, 30)}}));
}

TEST(QuietWindowText, RefusesWhatIsNoWindow)
{
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"23:00", "'23:00' is not a quiet window: write it as HH:MM-HH:MM"},
        {"07:00-07:00", "'07:00-07:00' is not a quiet window: it starts and ends at the same time"},
        {"23:00-25:00", "'25:00' is not a quiet window: hours go from 0 to 23"},
        {"1-2-3", "write it as HH:MM-HH:MM"},
    };
    for (const auto &c : cases) {
        auto windows = frame::parseQuietWindows(QString::fromLatin1(c.text));
        ASSERT_FALSE(windows.ok()) << c.text;
        EXPECT_NE(windows.error().message.find(c.error), std::string::npos) << windows.error().message;
    }
}

} // namespace
