// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup_timing.h"

#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace app {
namespace {

constexpr const char *kTimingVariable = "PALIMAR_STARTUP_TIMING";
// Long enough for the browser to have started and the window to have settled.
constexpr int kIdleDelayMs = 5000;

class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QWidget &window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            std::fprintf(stderr, "palimar: first paint %lld ms after process start\n",
                         static_cast<long long>(millisecondsSinceProcessStart()));
            watched->removeEventFilter(this);
            QTimer::singleShot(kIdleDelayMs, this, [] {
                std::fprintf(stderr, "palimar: idle resident memory %lld kB\n",
                             static_cast<long long>(residentKilobytes()));
            });
        }
        return false;
    }
};

} // namespace

qint64 millisecondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // Field 22, the start time in clock ticks since boot, comes after the command
    // name, which is in parentheses and may itself hold blanks.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTimeAfterName = 22 - 3;
    if (fields.size() <= kStartTimeAfterName)
        return -1;
    const double startSeconds =
        fields.at(kStartTimeAfterName).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowSeconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    return qint64((nowSeconds - startSeconds) * 1000.0);
}

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so read to the end rather than test atEnd().
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}

void watchStartup(QWidget &window)
{
    if (qEnvironmentVariable(kTimingVariable) == QLatin1String("1"))
        new FirstPaintWatch(window);
}

} // namespace app
