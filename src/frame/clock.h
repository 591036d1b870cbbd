// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

#include <functional>

namespace frame {

// Where the frame's pieces read the time: the system clock in use, a hand-set one in
// tests, so no test waits for the wall clock.
using Clock = std::function<QDateTime()>;

[[nodiscard]] inline Clock systemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace frame
