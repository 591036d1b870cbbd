// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>

namespace frame {

// The run mode's timer intervals; tests shorten them.
struct RunIntervals {
    std::chrono::milliseconds photoRepeat{60'000};   // TimerRun2
    std::chrono::milliseconds streetRepeat{120'000}; // TimerRun
    std::chrono::milliseconds snapshotDelay{5'000};  // TimUpdateRun
};
// Timers the owner already has (e.g. named children of the window); a null one is
// created as a child of the RunMode under its own name. Either way the RunMode sets
// their interval and kind, and they start disabled.
struct RunTimers {
    QTimer *TimerRun2 = nullptr;
    QTimer *TimerRun = nullptr;
    QTimer *TimUpdateRun = nullptr;
};

// Where one cycle stands.
enum class CycleState {
    Idle,    // nothing armed: the cycle has stopped
    Armed,   // its repeat timer runs
    Waiting, // its timer ticked while earlier work was still converting or uploading
    Running, // a step of it is under way
};

// The automatic run mode: the stock-photo cycle (`TimerRun2`, one-shot, repeats
// `fotarin1Click`) and the street-view cycle (`TimerRun`, periodic, repeats
// `vistrel1Click`; `TimUpdateRun`, one-shot, takes the snapshot after each page load).
// "60 s" (`cxBar60s`) only switches repetition on; the intervals are the timers' own.
// It starts nothing by itself: a tick asks its owner to run the step (photoStepDue(),
// streetStepDue(), snapshotDue()), the way a click on the menu item or button would,
// and the owner reports the step back. No step is started while the owner is busy()
// converting or sending: a tick that falls due then waits and is handed out, one at a
// time and in the order they fell due, as soon as the owner is free again.
// QtCore only; lives on the owner's thread.
class RunMode : public QObject {
    Q_OBJECT
public:
    explicit RunMode(RunTimers timers = {}, RunIntervals intervals = {}, QObject *parent = nullptr);

    QTimer &TimerRun2() { return *m_timerRun2; }
    QTimer &TimerRun() { return *m_timerRun; }
    QTimer &TimUpdateRun() { return *m_timUpdateRun; }

    // "60 s", read each time a step arms its repeat timer. Clearing it stops nothing
    // that is armed: the armed step still runs once.
    void setRepeat(bool repeat) { m_repeat = repeat; }
    bool repeat() const { return m_repeat; }

    // The owner converts or sends (a conversion from any source, the device chain).
    // Going free hands out the first waiting tick, if any.
    void setBusy(bool busy);
    bool busy() const { return m_busy || m_photoRunning; }

    // The stock-photo step (`fotarin1Click`): started; ended after converting (the
    // device chain may still run on), which arms `TimerRun2` exactly when "60 s" is
    // checked; or failed, which stops the cycle (`TimerRun2` stays disabled).
    void photoStepStarted();
    void photoStepSucceeded();
    void photoStepFailed();

    // The street-view step (`vistrel1Click`) has asked for the page: `TimerRun` is
    // enabled exactly when "60 s" is checked (an enabled one keeps its rhythm) and
    // `TimUpdateRun` is enabled.
    void streetStepStarted();

    CycleState photoState() const;
    // Running from the page request until the snapshot is handed out.
    CycleState streetState() const;

signals:
    void photoStepDue();  // click `fotarin1`
    void streetStepDue(); // click `vistrel1`
    void snapshotDue();   // click `cxButton4`
    void stateChanged();

private:
    enum class Due { Photo, Street, Snapshot };

    void TimerRun2Timer();
    void TimerRunTimer();
    void TimUpdateRunTimer();
    void fallDue(Due due);
    void handOut(Due due);
    void handOutWaiting();
    [[nodiscard]] bool waiting(Due due) const;

    QTimer *m_timerRun2 = nullptr;
    QTimer *m_timerRun = nullptr;
    QTimer *m_timUpdateRun = nullptr;
    bool m_repeat = true;
    bool m_busy = false;
    bool m_photoRunning = false;
    std::deque<Due> m_waiting;
};

} // namespace frame
