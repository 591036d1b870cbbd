// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/schedule_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace frame {

namespace {

// Builds messages such as "'5x' is not an interval: …", quoting the text as the user wrote it.
conversion::Error refuse(const QString &what, const QString &text, const QString &why)
{
    return conversion::Error{QStringLiteral("'%1' is not %2: %3").arg(text, what, why).toStdString()};
}

// Zero marks an unknown unit, and parseInterval refuses it. formatInterval passes only the four
// known units, so it never divides by zero.
qint64 secondsPerUnit(QChar unit)
{
    switch (unit.toLower().unicode()) {
    case u's': return 1;
    case u'm': return 60;
    case u'h': return 3600;
    case u'd': return 24 * 3600;
    default: return 0;
    }
}

// Parts are split on commas and trimmed; empty text still yields one empty part, which
// parseTimeOfDay refuses.
QStringList commaSeparated(const QString &text)
{
    QStringList parts = text.split(u',');
    for (QString &part : parts)
        part = part.trimmed();
    return parts;
}

conversion::Result<QTime> parseTimeOfDay(const QString &text, const QString &what)
{
    // One or two hour digits and exactly two minute digits: "7:30" passes, "07:5" does not.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return refuse(what, text, QStringLiteral("write a time of day as HH:MM, e.g. 07:30"));
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    // The pattern limits only the digit counts, so "24:00" or "12:60" reaches this range check.
    if (hours > 23 || minutes > 59)
        return refuse(what, text, QStringLiteral("hours go from 0 to 23, minutes from 0 to 59"));
    return QTime(hours, minutes);
}

} // namespace

conversion::Result<std::chrono::seconds> parseInterval(const QString &text)
{
    const QString what = QStringLiteral("an interval");
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refuse(what, text, QStringLiteral("it is empty; write e.g. 90s, 15m, 2h, 1d or 1h30m"));

    qint64 seconds = 0;
    bool isNumber = false;
    // A bare number is read as seconds: "90" gives 90. A negative one like "-5" parses too and is
    // refused below.
    const qint64 bare = trimmed.toLongLong(&isNumber);
    if (isNumber) {
        seconds = bare;
    } else {
        // \G ties each match to the end of the previous one, so the parts must follow one another.
        // Nine digits at most keep every part, even in days, well inside qint64.
        static const QRegularExpression part(QStringLiteral("\\G\\s*(\\d{1,9})\\s*([A-Za-z])"));
        QString unitsSeen;
        qsizetype end = 0;
        for (QRegularExpressionMatchIterator it = part.globalMatch(trimmed); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QChar unit = match.captured(2).at(0).toLower();
            if (secondsPerUnit(unit) == 0)
                return refuse(what, text, QStringLiteral("unknown unit '%1' (use s, m, h or d)").arg(unit));
            // Units are compared in lower case, so "1h2H" is refused as a repeat.
            if (unitsSeen.contains(unit))
                return refuse(what, text, QStringLiteral("the unit '%1' appears twice").arg(unit));
            unitsSeen += unit;
            seconds += match.captured(1).toLongLong() * secondsPerUnit(unit);
            end = match.capturedEnd();
        }
        // Trailing or unmatched text leaves `end` short: "1h30" stops at 2 of 4, and "abc" matches
        // nothing and stops at 0.
        if (end != trimmed.size())
            return refuse(what, text, QStringLiteral("write a number and a unit, e.g. 90s, 15m, 2h, 1d or 1h30m"));
    }
    if (seconds < 1)
        return refuse(what, text, QStringLiteral("the shortest interval is 1 second"));
    if (seconds > kLongestInterval.count())
        return refuse(what, text, QStringLiteral("the longest interval is 7 days"));
    return std::chrono::seconds(seconds);
}

QString formatInterval(std::chrono::milliseconds interval)
{
    // Sub-second parts are dropped, so anything under one second prints as "0s".
    qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(interval).count();
    if (seconds <= 0)
        return QStringLiteral("0s");
    QString text;
    // Largest unit first, and zero counts are skipped: 90061 s gives 1 d, remainder 3661; then 1
    // h, remainder 61; then 1 m and 1 s, so "1d1h1m1s".
    for (const QChar unit : {u'd', u'h', u'm', u's'}) {
        const qint64 count = seconds / secondsPerUnit(unit);
        if (count > 0)
            text += QString::number(count) + unit;
        seconds %= secondsPerUnit(unit);
    }
    return text;
}

conversion::Result<std::vector<QTime>> parseTimesOfDay(const QString &text)
{
    std::vector<QTime> times;
    for (const QString &part : commaSeparated(text)) {
        auto time = parseTimeOfDay(part, QStringLiteral("a time of day"));
        if (!time)
            return time.error();
        times.push_back(*time);
    }
    // "12:00, 07:30, 7:30" comes out as [07:30, 12:00].
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

conversion::Result<std::vector<QuietWindow>> parseQuietWindows(const QString &text)
{
    const QString what = QStringLiteral("a quiet window");
    std::vector<QuietWindow> windows;
    for (const QString &part : commaSeparated(text)) {
        // Exactly one hyphen: "23:00" or "1:00-2:00-3:00" is refused.
        const QStringList ends = part.split(u'-');
        if (ends.size() != 2)
            return refuse(what, part, QStringLiteral("write it as HH:MM-HH:MM, e.g. 23:00-07:00"));
        auto start = parseTimeOfDay(ends[0].trimmed(), what);
        if (!start)
            return start.error();
        auto end = parseTimeOfDay(ends[1].trimmed(), what);
        if (!end)
            return end.error();
        // A start later than the end is kept as written; only equal ends are refused.
        if (*start == *end)
            return refuse(what, part, QStringLiteral("it starts and ends at the same time"));
        windows.push_back({*start, *end});
    }
    // Windows stay in the written order; overlapping ones are neither merged nor refused here.
    return windows;
}

} // namespace frame
