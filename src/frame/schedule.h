// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"
#include "frame/schedule_text.h"

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <optional>
#include <vector>

namespace frame {

// When the panel wants a new picture, as the user wrote it.
struct ScheduleRules {
    std::optional<std::chrono::seconds> every; // counted from the end of the last refresh
    std::vector<QTime> at;                     // times of day on the wall clock
    std::vector<QuietWindow> quiet;
};

// With neither `every` nor `at` given, the frame refreshes every 60 s, its rhythm
// since its first day.
inline constexpr std::chrono::seconds kDefaultInterval{60};

// Refresh times on the wall clock of one time zone. An interval is elapsed time (90
// minutes stay 90 minutes across a clock change); a time of day is the wall clock's:
// on the day the clocks go forward a time inside the skipped hour means the moment the
// clocks jump, and on the day they go back a time that occurs twice counts once, the
// first time. Nothing falls inside a quiet window: a refresh due there moves to the
// moment the window ends. Pure: the caller hands in the times; no timer, no clock.
class Schedule {
public:
    // Refuses quiet windows that leave no minute of the day.
    [[nodiscard]] static conversion::Result<Schedule> create(ScheduleRules rules,
                                                             const QTimeZone &zone = QTimeZone::systemTimeZone());

    // The first refresh of a run started at `now`: at once, unless that is quiet.
    [[nodiscard]] QDateTime first(const QDateTime &now) const;
    // The refresh after one that ended at `last`: the earlier of last + every and the
    // next time of day after `last`, moved out of the quiet hours. Always after `last`.
    [[nodiscard]] QDateTime nextAfter(const QDateTime &last) const;
    [[nodiscard]] bool isQuiet(const QDateTime &instant) const;

    const ScheduleRules &rules() const { return m_rules; }
    const QTimeZone &zone() const { return m_zone; }

private:
    Schedule(ScheduleRules rules, const QTimeZone &zone);

    [[nodiscard]] std::optional<QDateTime> nextTimeOfDay(const QDateTime &after) const;
    [[nodiscard]] const QuietWindow *quietWindowAt(const QDateTime &instant) const;
    [[nodiscard]] QDateTime leaveQuiet(QDateTime instant) const;

    ScheduleRules m_rules;
    QTimeZone m_zone;
};

} // namespace frame
