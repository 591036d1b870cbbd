// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/run_mode.h"
#include "support/core_application.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using frame::CycleState;
using frame::RunMode;
using namespace std::chrono_literals;

// Short intervals keep the ordering of the real ones: snapshot < photo < street.
const frame::RunIntervals kShort{120ms, 400ms, 40ms};

// Fixture for the tests below: one RunMode built without owner timers and with the short
// intervals, plus a spy on each of its three due signals. Members are built in declaration order,
// so m_mode exists before the spies connect to it; moving the spies above it would connect them to
// an object not yet built.
class RunModeTest : public testing::Test {
protected:
    // The empty braces pass no timers to adopt; by the assertions below the intervals land as
    // TimerRun2 120 ms for photos, TimerRun 400 ms for street pages and TimUpdateRun 40 ms for
    // snapshots.
    RunMode m_mode{{}, kShort};
    QSignalSpy m_photoDue{&m_mode, &RunMode::photoStepDue};
    QSignalSpy m_streetDue{&m_mode, &RunMode::streetStepDue};
    QSignalSpy m_snapshotDue{&m_mode, &RunMode::snapshotDue};
};

// A default RunMode carries the real intervals in milliseconds: one minute for the one-shot photo
// timer, two minutes for the periodic street timer, five seconds for the one-shot snapshot timer;
// none runs before a step starts, and repeat starts on.
TEST_F(RunModeTest, TimersStartDisabledWithTheirIntervalsAndKinds)
{
    RunMode real;
    EXPECT_EQ(real.TimerRun2().interval(), 60'000);
    EXPECT_EQ(real.TimerRun().interval(), 120'000);
    EXPECT_EQ(real.TimUpdateRun().interval(), 5'000);
    EXPECT_TRUE(real.TimerRun2().isSingleShot());
    EXPECT_FALSE(real.TimerRun().isSingleShot());
    EXPECT_TRUE(real.TimUpdateRun().isSingleShot());
    EXPECT_FALSE(real.TimerRun2().isActive() || real.TimerRun().isActive() || real.TimUpdateRun().isActive());
    EXPECT_EQ(real.TimerRun2().objectName(), "TimerRun2");
    EXPECT_TRUE(real.repeat());
    EXPECT_EQ(real.photoState(), CycleState::Idle);
    EXPECT_EQ(real.streetState(), CycleState::Idle);
}

TEST_F(RunModeTest, AdoptsTheOwnersTimers)
{
    QTimer mine;
    mine.setObjectName("TimerRun2");
    mine.start(1000);
    // The owner's timer goes in the first slot while it runs at 1000 ms; the asserts require
    // RunMode to use it as TimerRun2, stop it, and set it to the 120 ms photo interval as a
    // one-shot.
    RunMode mode({&mine, nullptr, nullptr}, kShort);
    EXPECT_EQ(&mode.TimerRun2(), &mine);
    EXPECT_FALSE(mine.isActive());
    EXPECT_EQ(mine.interval(), 120);
    EXPECT_TRUE(mine.isSingleShot());
}

struct PhotoCase {
    bool repeat;
    bool succeeded;
    // Expected outcome of one combination: true only when repeat is on and the step succeeded, as
    // the instantiation below lists.
    bool armedAfter;

    // Gives parameter names such as RepeatSucceeded through PrintToStringParamName; armedAfter is
    // left out of the name because it follows from the other two.
    friend std::ostream &operator<<(std::ostream &out, const PhotoCase &c)
    {
        return out << (c.repeat ? "Repeat" : "NoRepeat") << (c.succeeded ? "Succeeded" : "Failed");
    }
};

class PhotoStep : public RunModeTest, public testing::WithParamInterface<PhotoCase> {};

TEST_P(PhotoStep, ArmsTheOneShotTimerOnlyAfterSuccessWithSixtySeconds)
{
    m_mode.setRepeat(GetParam().repeat);
    m_mode.photoStepStarted();
    EXPECT_EQ(m_mode.photoState(), CycleState::Running);
    // Starting a step marks the mode busy by itself.
    EXPECT_TRUE(m_mode.busy());
    if (GetParam().succeeded)
        m_mode.photoStepSucceeded();
    else
        m_mode.photoStepFailed();
    EXPECT_EQ(m_mode.TimerRun2().isActive(), GetParam().armedAfter);
    EXPECT_EQ(m_mode.photoState(), GetParam().armedAfter ? CycleState::Armed : CycleState::Idle);
    // Ending a photo step leaves the street and snapshot timers alone.
    EXPECT_FALSE(m_mode.TimerRun().isActive());
    EXPECT_FALSE(m_mode.TimUpdateRun().isActive());
    if (GetParam().armedAfter) {
        // The armed tick comes after 120 ms; two seconds leaves room for a slow machine.
        EXPECT_TRUE(m_photoDue.wait(2'000));
    }
    // One-shot: disabled by its tick, nothing more until the next step ends.
    EXPECT_FALSE(m_mode.TimerRun2().isActive());
    // 300 ms is more than twice the 120 ms interval, so a timer that re-armed itself, or a tick
    // from a case that should not arm, would raise the count.
    QTest::qWait(300);
    EXPECT_EQ(m_photoDue.size(), GetParam().armedAfter ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhotoStep,
                         testing::Values(PhotoCase{true, true, true}, PhotoCase{false, true, false},
                                         PhotoCase{true, false, false}, PhotoCase{false, false, false}),
                         testing::PrintToStringParamName());

TEST_F(RunModeTest, StockPhotoCycleRepeatsUntilSixtySecondsIsCleared)
{
    int steps = 0;
    // The handler does what the owner does: each tick starts and finishes the next step, which
    // re-arms the timer while repeat is on. Trace: the manual step arms; tick one re-arms; tick
    // two clears repeat before success, so no third tick comes.
    QObject::connect(&m_mode, &RunMode::photoStepDue, [&] {
        ++steps;
        m_mode.photoStepStarted();
        if (steps == 2)
            m_mode.setRepeat(false); // cleared during the second step
        m_mode.photoStepSucceeded();
    });
    m_mode.photoStepStarted();
    m_mode.photoStepSucceeded();
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps == 2; }, 2'000));
    // Waits past another 120 ms interval so that a third tick would show.
    QTest::qWait(300);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(m_mode.photoState(), CycleState::Idle);
}

TEST_F(RunModeTest, ClearingSixtySecondsLetsTheArmedStepRunOnce)
{
    m_mode.photoStepStarted();
    m_mode.photoStepSucceeded();
    // Clearing repeat only stops later re-arming; the timer armed by the finished step stays
    // active and still fires.
    m_mode.setRepeat(false);
    EXPECT_TRUE(m_mode.TimerRun2().isActive());
    EXPECT_TRUE(m_photoDue.wait(2'000));
}

class StreetStep : public RunModeTest, public testing::WithParamInterface<bool> {};

TEST_P(StreetStep, PeriodicTimerOnlyWithSixtySecondsSnapshotAlways)
{
    const bool repeat = GetParam();
    m_mode.setRepeat(repeat);
    // Restarting the street step on each tick arms a fresh snapshot per page, which the counts
    // below rely on.
    QObject::connect(&m_mode, &RunMode::streetStepDue, [&] { m_mode.streetStepStarted(); });
    m_mode.streetStepStarted();
    EXPECT_EQ(m_mode.TimerRun().isActive(), repeat);
    EXPECT_TRUE(m_mode.TimUpdateRun().isActive());
    EXPECT_FALSE(m_mode.TimerRun2().isActive());
    EXPECT_EQ(m_mode.streetState(), CycleState::Running);

    EXPECT_TRUE(m_snapshotDue.wait(2'000));
    EXPECT_FALSE(m_mode.TimUpdateRun().isActive()); // one-shot
    EXPECT_EQ(m_mode.streetState(), repeat ? CycleState::Armed : CycleState::Idle);

    if (repeat) {
        // Periodic: two more pages, each with its snapshot, and the timer stays enabled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_streetDue.size() == 2 && m_snapshotDue.size() == 3; }, 5'000));
        EXPECT_TRUE(m_mode.TimerRun().isActive());
    } else {
        // 900 ms covers two 400 ms periods, enough for a periodic tick to appear had the street
        // timer run.
        QTest::qWait(900);
        EXPECT_TRUE(m_streetDue.isEmpty());
        EXPECT_EQ(m_snapshotDue.size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StreetStep, testing::Bool(), [](const testing::TestParamInfo<bool> &test) {
    return std::string(test.param ? "SixtySeconds" : "NoSixtySeconds");
});

TEST_F(RunModeTest, EnablingAnEnabledStreetTimerKeepsItsRhythm)
{
    m_mode.streetStepStarted();
    QTest::qWait(250);
    m_mode.streetStepStarted(); // the operator picks the page again mid-way
    // After 250 ms of the 400 ms period about 150 ms remain; a restart would have put it back near
    // 400. remainingTime gives -1 for an inactive timer, so the lower bound also checks that it
    // still runs.
    const auto remaining = m_mode.TimerRun().remainingTime();
    EXPECT_GE(remaining, 0);
    EXPECT_LT(remaining, 250);
}

TEST_F(RunModeTest, TickWhileBusyWaitsUntilTheChainHasEnded)
{
    m_mode.photoStepStarted();
    m_mode.photoStepSucceeded(); // armed: 120 ms
    m_mode.setBusy(true);        // the device chain still uploads
    QTest::qWait(300);
    EXPECT_TRUE(m_photoDue.isEmpty());
    EXPECT_EQ(m_mode.photoState(), CycleState::Waiting);
    m_mode.setBusy(false);
    // The held tick comes out within the setBusy call itself, with no turn of the event loop.
    EXPECT_EQ(m_photoDue.size(), 1);
}

TEST_F(RunModeTest, WaitingTicksAreHandedOutOneAtATimeInOrder)
{
    QStringList order;
    QObject::connect(&m_mode, &RunMode::snapshotDue, [&] { order << "snapshot"; m_mode.setBusy(true); });
    QObject::connect(&m_mode, &RunMode::photoStepDue, [&] { order << "photo"; m_mode.setBusy(true); });
    // Both ticks fire while busy, the snapshot at 40 ms before the photo at 120 ms, and are held.
    // Each clearing of busy hands out only the oldest, and each handler sets busy again as a real
    // step would, so the photo waits for the next clearing.
    m_mode.streetStepStarted(); // snapshot due after 40 ms
    m_mode.photoStepStarted();
    m_mode.photoStepSucceeded(); // photo due after 120 ms
    m_mode.setBusy(true);
    QTest::qWait(250);
    EXPECT_TRUE(order.isEmpty());
    m_mode.setBusy(false);
    EXPECT_EQ(order, QStringList{"snapshot"});
    m_mode.setBusy(false);
    EXPECT_EQ(order, (QStringList{"snapshot", "photo"}));
}

TEST_F(RunModeTest, PhotoTickDuringARunningPhotoStepWaitsForItsEnd)
{
    m_mode.photoStepStarted();
    m_mode.photoStepSucceeded();
    m_mode.setRepeat(false);
    m_mode.photoStepStarted(); // the operator picks the command while the timer is armed
    QTest::qWait(250);
    EXPECT_TRUE(m_photoDue.isEmpty());
    // With repeat off, the end of the running step releases the held tick once, at once, and arms
    // nothing new.
    m_mode.photoStepSucceeded();
    EXPECT_EQ(m_photoDue.size(), 1);
}

} // namespace
