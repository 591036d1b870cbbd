// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QString>
#include <QTime>

#include <chrono>
#include <vector>

namespace frame {

// Hours on the wall clock in which the panel is left alone: from `start` up to, not
// including, `end`; an end before the start crosses midnight ("23:00-07:00").
struct QuietWindow {
    QTime start;
    QTime end;

    friend bool operator==(const QuietWindow &, const QuietWindow &) = default;
};

// The longest wait between two refreshes, as `palimar-cli run --every` has always allowed.
inline constexpr std::chrono::seconds kLongestInterval{7 * 24 * 3600};

// An interval as people write it: "90s", "15m", "2h", "1d", or parts of it in a row
// ("1h30m", "1d 12h"), each unit once; a bare number counts seconds ("60"). From 1 s
// to kLongestInterval. The error says what is wrong with the text.
[[nodiscard]] conversion::Result<std::chrono::seconds> parseInterval(const QString &text);

// The interval in the form parseInterval() reads, largest units first and none that
// is zero: 90 s is "1m30s", 2 hours "2h", a week "7d". Rounds down to whole seconds.
[[nodiscard]] QString formatInterval(std::chrono::milliseconds interval);

// Times of day, "07:30,19:00" (hours 0-23, a leading zero optional), sorted, each once.
[[nodiscard]] conversion::Result<std::vector<QTime>> parseTimesOfDay(const QString &text);

// Quiet windows, "23:00-07:00" or several separated by commas. A window must not be
// empty (start and end the same time).
[[nodiscard]] conversion::Result<std::vector<QuietWindow>> parseQuietWindows(const QString &text);

} // namespace frame
