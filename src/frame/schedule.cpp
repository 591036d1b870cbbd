// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/schedule.h"

#include <QDate>

#include <algorithm>
#include <bitset>
#include <cassert>
#include <utility>

namespace frame {

namespace {

constexpr qint64 kMsPerDay = 24LL * 3600 * 1000;
constexpr int kMinutesPerDay = 24 * 60;

// Both conversions ask the zone directly, so nothing depends on how QDateTime resolves
// a wall-clock time that is skipped or repeated.
int offsetAt(const QTimeZone &zone, qint64 ms)
{
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
}

qint64 wallClockMs(QDate date, QTime time)
{
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
}

// Every instant at which the wall clock of `zone` reads `time` on `date`, earliest
// first: one on most days, two when the clocks go back over it, none when they jump
// over it. A clock change within a day either side is enough to look for.
std::vector<qint64> occurrences(const QTimeZone &zone, QDate date, QTime time)
{
    const qint64 wall = wallClockMs(date, time);
    std::vector<qint64> found;
    for (const qint64 probe : {wall - kMsPerDay, wall, wall + kMsPerDay}) {
        const int offset = offsetAt(zone, probe);
        const qint64 instant = wall - qint64(offset) * 1000;
        if (offsetAt(zone, instant) == offset)
            found.push_back(instant);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The instant the clocks jump over a wall-clock time that does not exist: between the
// readings of that time under the offsets before and after the jump, found by halving.
qint64 jumpOver(const QTimeZone &zone, QDate date, QTime time)
{
    const qint64 wall = wallClockMs(date, time);
    qint64 low = wall - qint64(offsetAt(zone, wall + kMsPerDay)) * 1000;
    qint64 high = wall - qint64(offsetAt(zone, wall - kMsPerDay)) * 1000;
    if (low > high)
        std::swap(low, high);
    const int before = offsetAt(zone, low);
    if (offsetAt(zone, high) == before)
        return high; // no jump found: a zone without the data; the nearest reading will do
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        (offsetAt(zone, middle) == before ? low : high) = middle;
    }
    return high;
}

// Every instant that counts as `time` on `date`: the readings, or the jump over it.
std::vector<qint64> instantsOf(const QTimeZone &zone, QDate date, QTime time)
{
    std::vector<qint64> found = occurrences(zone, date, time);
    if (found.empty())
        found.push_back(jumpOver(zone, date, time));
    return found;
}

bool contains(const QuietWindow &window, QTime time)
{
    if (window.start < window.end)
        return window.start <= time && time < window.end;
    return time >= window.start || time < window.end;
}

bool coverTheDay(const std::vector<QuietWindow> &windows)
{
    std::bitset<kMinutesPerDay> quiet;
    for (const QuietWindow &window : windows)
        for (int minute = 0; minute < kMinutesPerDay; ++minute)
            if (contains(window, QTime(0, 0).addSecs(minute * 60)))
                quiet.set(std::size_t(minute));
    return quiet.all();
}

} // namespace

conversion::Result<Schedule> Schedule::create(ScheduleRules rules, const QTimeZone &zone)
{
    assert(zone.isValid());
    if (coverTheDay(rules.quiet))
        return conversion::Error{"the quiet hours cover the whole day: the panel would never change"};
    if (!rules.every && rules.at.empty())
        rules.every = kDefaultInterval;
    return Schedule(std::move(rules), zone);
}

Schedule::Schedule(ScheduleRules rules, const QTimeZone &zone) : m_rules(std::move(rules)), m_zone(zone) {}

QDateTime Schedule::first(const QDateTime &now) const
{
    return leaveQuiet(now.toTimeZone(m_zone));
}

QDateTime Schedule::nextAfter(const QDateTime &last) const
{
    std::optional<QDateTime> next;
    if (m_rules.every)
        next = last.addSecs(m_rules.every->count());
    if (const std::optional<QDateTime> timeOfDay = nextTimeOfDay(last); timeOfDay && (!next || *timeOfDay < *next))
        next = timeOfDay;
    assert(next);
    return leaveQuiet(next->toTimeZone(m_zone));
}

bool Schedule::isQuiet(const QDateTime &instant) const
{
    return quietWindowAt(instant) != nullptr;
}

std::optional<QDateTime> Schedule::nextTimeOfDay(const QDateTime &after) const
{
    const qint64 afterMs = after.toMSecsSinceEpoch();
    const QDate today = after.toTimeZone(m_zone).date();
    std::optional<qint64> earliest;
    for (int day = -1; day <= 2; ++day) {
        for (const QTime &time : m_rules.at) {
            // Only the first reading counts, so a time the clocks go back over is no
            // second refresh.
            const qint64 instant = instantsOf(m_zone, today.addDays(day), time).front();
            if (instant > afterMs && (!earliest || instant < *earliest))
                earliest = instant;
        }
    }
    if (!earliest)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*earliest, m_zone);
}

const QuietWindow *Schedule::quietWindowAt(const QDateTime &instant) const
{
    const QTime time = instant.toTimeZone(m_zone).time();
    for (const QuietWindow &window : m_rules.quiet)
        if (contains(window, time))
            return &window;
    return nullptr;
}

QDateTime Schedule::leaveQuiet(QDateTime instant) const
{
    // Each step lands on the end of a window; windows that touch or overlap chain, and
    // a day with a clock change may need the next day's end, hence the generous bound.
    const std::size_t steps = 4 * (m_rules.quiet.size() + 1);
    for (std::size_t step = 0; step < steps; ++step) {
        const QuietWindow *window = quietWindowAt(instant);
        if (!window)
            return instant;
        const qint64 from = instant.toMSecsSinceEpoch();
        const QDate today = instant.date();
        std::optional<qint64> end;
        for (int day = 0; day <= 2 && !end; ++day)
            for (const qint64 candidate : instantsOf(m_zone, today.addDays(day), window->end))
                if (candidate > from) {
                    end = candidate;
                    break;
                }
        assert(end);
        instant = QDateTime::fromMSecsSinceEpoch(*end, m_zone);
    }
    assert(false && "quiet windows that leave a minute free always end");
    return instant;
}

} // namespace frame
