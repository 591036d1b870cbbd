// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/run_mode.h"

#include <algorithm>

namespace frame {

namespace {

// Reuses a timer the owner passed in, or makes a named child of `owner` when it is null; either
// way the timer leaves here stopped and carries the given interval and kind.
QTimer *adopt(QTimer *given, QObject *owner, const char *name, std::chrono::milliseconds interval,
              bool singleShot)
{
    QTimer *timer = given;
    if (!timer) {
        timer = new QTimer(owner);
        timer->setObjectName(QString::fromLatin1(name));
    }
    // Stopping before reconfiguring makes an adopted timer that was already running start out
    // disabled, like a newly created one.
    timer->stop();
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

// A disabled timer starts; an enabled one keeps counting from when it was enabled.
void setEnabled(QTimer &timer, bool enabled)
{
    if (!enabled)
        timer.stop();
    else if (!timer.isActive())
        timer.start();
}

} // namespace

// The photo and snapshot timers are one-shot and are re-armed by each step; only the street timer
// repeats by itself.
RunMode::RunMode(RunTimers timers, RunIntervals intervals, QObject *parent)
    : QObject(parent),
      m_timerRun2(adopt(timers.TimerRun2, this, "TimerRun2", intervals.photoRepeat, true)),
      m_timerRun(adopt(timers.TimerRun, this, "TimerRun", intervals.streetRepeat, false)),
      m_timUpdateRun(adopt(timers.TimUpdateRun, this, "TimUpdateRun", intervals.snapshotDelay, true))
{
    connect(m_timerRun2, &QTimer::timeout, this, &RunMode::TimerRun2Timer);
    connect(m_timerRun, &QTimer::timeout, this, &RunMode::TimerRunTimer);
    connect(m_timUpdateRun, &QTimer::timeout, this, &RunMode::TimUpdateRunTimer);
}

void RunMode::setBusy(bool busy)
{
    // No change means no signal and no hand-out.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit stateChanged();
    handOutWaiting();
}

void RunMode::photoStepStarted()
{
    m_photoRunning = true;
    emit stateChanged();
}

void RunMode::photoStepSucceeded()
{
    m_photoRunning = false;
    // TimerRun2 is single-shot, so after each success it is armed again only while repeat is set,
    // and it counts from this moment.
    setEnabled(*m_timerRun2, m_repeat);
    emit stateChanged();
    handOutWaiting();
}

void RunMode::photoStepFailed()
{
    m_photoRunning = false;
    m_timerRun2->stop();
    emit stateChanged();
    handOutWaiting();
}

void RunMode::streetStepStarted()
{
    // setEnabled leaves an already active timer alone: a second page request does not reset
    // TimerRun's rhythm or an already armed snapshot timer.
    setEnabled(*m_timerRun, m_repeat);
    setEnabled(*m_timUpdateRun, true);
    emit stateChanged();
}

CycleState RunMode::photoState() const
{
    if (m_photoRunning)
        return CycleState::Running;
    // A tick waiting in the queue outranks the timer's own state, since a single-shot timer has
    // already stopped by the time it ticks.
    if (waiting(Due::Photo))
        return CycleState::Waiting;
    return m_timerRun2->isActive() ? CycleState::Armed : CycleState::Idle;
}

CycleState RunMode::streetState() const
{
    if (waiting(Due::Street) || waiting(Due::Snapshot))
        return CycleState::Waiting;
    if (m_timUpdateRun->isActive())
        return CycleState::Running;
    return m_timerRun->isActive() ? CycleState::Armed : CycleState::Idle;
}

// The one-shot timers are single-shot QTimers: by the time they tick they are
// disabled already, as the old ticks did first thing.
void RunMode::TimerRun2Timer() { fallDue(Due::Photo); }
void RunMode::TimerRunTimer() { fallDue(Due::Street); }
void RunMode::TimUpdateRunTimer() { fallDue(Due::Snapshot); }

void RunMode::fallDue(Due due)
{
    // The empty-queue check keeps the order in which ticks fell due: a new tick never jumps ahead
    // of older ones.
    if (!busy() && m_waiting.empty()) {
        handOut(due);
        return;
    }
    // A periodic tick that is already waiting is not queued twice.
    if (!waiting(due))
        m_waiting.push_back(due);
    emit stateChanged();
}

void RunMode::handOut(Due due)
{
    switch (due) {
    case Due::Photo: emit photoStepDue(); break;
    case Due::Street: emit streetStepDue(); break;
    case Due::Snapshot: emit snapshotDue(); break;
    }
    emit stateChanged();
}

// Handing out a step usually makes the owner busy again; the rest keep waiting.
void RunMode::handOutWaiting()
{
    // handOut's signal can make the owner busy again before it returns, and that ends the loop
    // with the remaining ticks still queued.
    while (!busy() && !m_waiting.empty()) {
        const Due next = m_waiting.front();
        m_waiting.pop_front();
        handOut(next);
    }
}

bool RunMode::waiting(Due due) const
{
    return std::find(m_waiting.begin(), m_waiting.end(), due) != m_waiting.end();
}

} // namespace frame
