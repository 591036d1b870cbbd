// SPDX-License-Identifier: GPL-3.0-or-later
// The run mode in the window: which timers each step arms, how they repeat, and the
// two cycles end to end against local hosts and the panel emulator.
#include "frame/run_mode.h"
#include "app_test_support.h"
#include "local_hosts.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>

namespace apptest {
namespace {

// Upper bound for every QTRY wait in this file; each wait ends as soon as its condition holds and
// fails only after this long, which leaves room for real timers, the emulator process and page
// loads on a busy machine.
constexpr int kCycleTimeoutMs = 30000;
// Tick that the cycle tests give the form's timers so several repeats fit into one test: TimerRun
// gets five of these (100 ms) and TimUpdateRun one (20 ms).
constexpr int kShortTickMs = 20;

QTimer *timer(const app::TForm2 &form, const char *name)
{
    return child<QTimer>(form, name);
}

// The three requests of one delivery, as the emulator logs them ("Без белого" is
// checked, so the picture is shown through /view2).
const QStringList kDelivery{"GET /erase 200", "POST /upload 200", "GET /view2 200"};

// Points the window's device link at `panel` once the window has read its settings.
void sendTo(app::TForm2 &form, const PanelEmulatorProcess &panel)
{
    child<QLineEdit>(form, "edHost")->setText(panel.base());
}

// Counts the bytes of the frame equal to value; the snapshot test uses it to show that two values
// each fill a large share of the buffer.
qsizetype countBytes(const conversion::FrameBuffer &frame, std::uint8_t value)
{
    return std::count(frame.begin(), frame.end(), value);
}

// Run-mode tests. Each slot builds its own QuietWindow, and the slots that deliver anything start
// the local hosts and the panel emulator they talk to.
class RunCycleTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function; an empty store means each window starts from defaults, with
    // cxBar60s checked and no host or counter left over from an earlier test.
    void init() { QSettings().clear(); }

    // Rows with the 60 s option on and off; only TimerRun should follow the option.
    void streetStepArmsItsTimers_data()
    {
        QTest::addColumn<bool>("sixtySeconds");
        QTest::newRow("60 s checked") << true;
        QTest::newRow("60 s unchecked") << false;
    }
    // One vistrel1 trigger must always arm the single-shot TimUpdateRun and arm the repeating
    // TimerRun only when 60 s is checked. It must leave TimerRun2 idle, because that timer drives
    // the stock-photo cycle.
    void streetStepArmsItsTimers()
    {
        QFETCH(bool, sixtySeconds);
        QuietWindow window;
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(sixtySeconds);
        child<QAction>(window.form, "vistrel1")->trigger();

        QCOMPARE(timer(window.form, "TimerRun")->isActive(), sixtySeconds);
        QVERIFY(!timer(window.form, "TimerRun")->isSingleShot());
        QVERIFY(timer(window.form, "TimUpdateRun")->isActive());
        QVERIFY(timer(window.form, "TimUpdateRun")->isSingleShot());
        QVERIFY(!timer(window.form, "TimerRun2")->isActive());

        // F5 clears the diffusion options and leaves the run mode alone.
        child<QAction>(window.form, "Action5")->trigger();
        QCOMPARE(timer(window.form, "TimerRun")->isActive(), sixtySeconds);
        QVERIFY(timer(window.form, "TimUpdateRun")->isActive());
        // Riemersma starts checked, so this shows F5 really cleared it while both timers above
        // stayed armed.
        QVERIFY(!child<QCheckBox>(window.form, "cxChDitheringRiemersma")->isChecked());
    }

    // Both intervals are shrunk so the real cycle repeats within the timeout. Each TimerRun tick
    // triggers vistrel1 again, each step later clicks cxButton4, and the two spies count both.
    void streetCycleRepeatsUntilSixtySecondsIsCleared()
    {
        QuietWindow window;
        timer(window.form, "TimerRun")->setInterval(5 * kShortTickMs);
        timer(window.form, "TimUpdateRun")->setInterval(kShortTickMs);
        QSignalSpy pages(child<QAction>(window.form, "vistrel1"), &QAction::triggered);
        QSignalSpy snapshots(child<QPushButton>(window.form, "cxButton4"), &QPushButton::clicked);

        child<QAction>(window.form, "vistrel1")->trigger();
        // Three page steps are the first trigger plus at least two TimerRun repeats; a snapshot
        // comes only after its TimUpdateRun fires, so it may lag one behind and only two are
        // required.
        QTRY_VERIFY_WITH_TIMEOUT(pages.count() >= 3, kCycleTimeoutMs);
        QVERIFY(snapshots.count() >= 2);
        QVERIFY(timer(window.form, "TimerRun")->isActive());

        // The tick already armed still runs one step, which then arms nothing more.
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(!timer(window.form, "TimerRun")->isActive(), kCycleTimeoutMs);
        // The count is read only once TimerRun is idle, so it already includes the last step.
        const qsizetype pagesAtStop = pages.count();
        QTRY_VERIFY_WITH_TIMEOUT(!timer(window.form, "TimUpdateRun")->isActive(), kCycleTimeoutMs);
        // Waits ten ticks longer than any interval in use; a timer armed again would add a page or
        // a snapshot during this wait.
        QTest::qWait(10 * kShortTickMs);
        QCOMPARE(pages.count(), pagesAtStop);
        // Once the cycle has drained, every page step has ended in exactly one snapshot.
        QCOMPARE(snapshots.count(), pages.count());
    }

    // Each row puts one bad address into an environment variable and names the command that would
    // use it: a photo host with a path or an ftp scheme, or a street view with a script or file
    // scheme.
    void unusableAddressesFromTheEnvironmentAreRefused_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("command");
        QTest::newRow("photo host with a path") << QByteArray("PALIMAR_PHOTO_BASE")
                                                << QByteArray("http://127.0.0.1:9/x") << "Action1";
        QTest::newRow("photo host over ftp") << QByteArray("PALIMAR_PHOTO_BASE")
                                             << QByteArray("ftp://127.0.0.1") << "fotarin1";
        QTest::newRow("street view as script") << QByteArray("PALIMAR_STREET_VIEW_URL")
                                               << QByteArray("javascript:alert(1)") << "vistrel1";
        QTest::newRow("street view as a file") << QByteArray("PALIMAR_STREET_VIEW_URL")
                                               << QByteArray("file:///etc/passwd") << "vistrel1";
    }
    void unusableAddressesFromTheEnvironmentAreRefused()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, command);
        // The variable is set only while the window is built and removed at once, so the window
        // must take it at construction and later tests never see it.
        qputenv(variable.constData(), value);
        QuietWindow window;
        qunsetenv(variable.constData());
        // A known photo id lets the test show that the refused command did not move the counter.
        window.form.setPhotoId(7);

        child<QAction>(window.form, qPrintable(command))->trigger();
        // The status line must start with the variable's name; the full text is printed if it does
        // not.
        QVERIFY2(window.form.statusText().startsWith(QString::fromLatin1(variable)),
                 qPrintable(window.form.statusText()));
        QVERIFY(!window.form.photoStepper().running());
        QCOMPARE(window.form.photoId(), qint64(7));
        // None of the three run timers may be armed, whichever cycle the command belongs to.
        for (const char *name : {"TimerRun2", "TimerRun", "TimUpdateRun"})
            QVERIFY(!timer(window.form, name)->isActive());
        QCOMPARE(window.form.runMode().photoState(), frame::CycleState::Idle);
    }

    void stockCycleRepeatsOncePerTickAndStopsWhenAStepFails()
    {
        LocalPhotoHost host;
        QVERIFY(host.listening());
        // Only ids 500 and 501 are served; every later id finds nothing on the host.
        host.servePhoto(500);
        host.servePhoto(501);
        QuietWindow window;
        // A single step may try at most three ids.
        window.form.photoStepper().setMaxIds(3);
        window.form.setPhotoId(500);
        auto *TimerRun2 = timer(window.form, "TimerRun2");
        TimerRun2->setInterval(kShortTickMs);
        QSignalSpy conversions(&window.form, &app::TForm2::conversionFinished);
        QSignalSpy steps(child<QAction>(window.form, "fotarin1"), &QAction::triggered);

        child<QAction>(window.form, "fotarin1")->trigger();
        // Trace: step one converts 500, and TimerRun2 fires step two, which converts 501. Step
        // three misses 502, 503 and 504, stops with the give-up text for 3 ids ending at 504, and
        // arms no further tick.
        QTRY_COMPARE_WITH_TIMEOUT(window.form.statusText(), intake::PhotoStepper::gaveUpText(3, 504),
                                  kCycleTimeoutMs);

        // Three fotarin1 triggers (one by hand, two from TimerRun2) but only two conversions, one
        // for each photo found.
        QCOMPARE(steps.count(), 3);
        QCOMPARE(conversions.count(), 2);
        QCOMPARE(host.requestedPaths(),
                 (QStringList{"/photos/500/pexels-photo-500.jpeg", "/photos/501/pexels-photo-501.jpeg",
                              "/photos/502/pexels-photo-502.jpeg", "/photos/503/pexels-photo-503.jpeg",
                              "/photos/504/pexels-photo-504.jpeg"}));
        // The counter is left on the last id tried.
        QCOMPARE(window.form.photoId(), qint64(504));
        QVERIFY(!TimerRun2->isActive());
        QCOMPARE(window.form.runMode().photoState(), frame::CycleState::Idle);
    }

    // One stock step end to end: a 1600 x 1200 JPEG from the local host is converted and delivered
    // to the emulator. With 60 s cleared, TimerRun2 must stay idle afterwards.
    void stockPhotoStepReachesThePanel()
    {
        PanelEmulatorProcess panel;
        QVERIFY(!panel.base().isEmpty());
        LocalPhotoHost host;
        QVERIFY(host.listening());
        host.servePhoto(500, jpegPhoto(QSize(1600, 1200)));
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        sendTo(window.form, panel);
        window.form.setPhotoId(500);
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);
        QElapsedTimer clock;
        clock.start();

        child<QAction>(window.form, "fotarin1")->trigger();
        // The emulator logs requests in order, so this checks that erase, upload and show each
        // arrived in turn and each got 200.
        QTRY_COMPARE_WITH_TIMEOUT(panel.requestLog(), kDelivery, kCycleTimeoutMs);

        // The time is only reported with qInfo, not asserted.
        qInfo("fotarin1 to the panel's show request on 127.0.0.1: %lld ms (a 1600 x 1200 photo, "
              "Riemersma dithering)", clock.elapsed());
        // A delivered step moves the counter on by one, from 500 to 501.
        QCOMPARE(window.form.photoId(), qint64(501));
        QVERIFY(!timer(window.form, "TimerRun2")->isActive());
    }

    void streetViewCycleDeliversASnapshotFrame()
    {
        PanelEmulatorProcess panel;
        QVERIFY(!panel.base().isEmpty());
        // The top half in the panel's red ink, the bottom half in its blue ink.
        LocalStreetView page("<html><body style='margin:0'>"
                             "<div style='height:50vh;background:#bf0000'></div>"
                             "<div style='height:50vh;background:#6440ff'></div></body></html>");
        QVERIFY(page.listening());
        QuietWindow window;
        // The browser host builds a real QWebEngineView, so the snapshot comes from actual
        // rendering.
        window.form.browserHost()->setViewFactory([](QWidget *parent) { return new QWebEngineView(parent); });
        // Room for both halves of the page after the snapshot's trim.
        window.form.resize(985, 700);
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        // The first page must finish before the loadFinished spy exists; otherwise that load would
        // be counted as the vistrel1 page.
        QTRY_VERIFY_WITH_TIMEOUT(window.form.browser() != nullptr, kCycleTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(window.form.browserHost()->firstPageLoaded(), kCycleTimeoutMs);
        sendTo(window.form, panel);
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);
        QSignalSpy loaded(window.form.browser(), &QWebEngineView::loadFinished);
        QSignalSpy conversions(&window.form, &app::TForm2::conversionFinished);
        // Removing any old screenshot.png makes sure the file checked below was written by this
        // run.
        QFile::remove(QStringLiteral("screenshot.png"));

        child<QAction>(window.form, "vistrel1")->trigger();
        // However busy the machine, the snapshot is taken once the page has painted:
        // the armed TimUpdateRun is cut short only then.
        auto *TimUpdateRun = timer(window.form, "TimUpdateRun");
        QVERIFY(TimUpdateRun->isActive());
        QVERIFY(loaded.wait(kCycleTimeoutMs));
        QWebEngineView &view = *window.form.browser();
        // (60, 90) lies inside the red top half, and a grab taken before the page paints gives
        // another colour there.
        QTRY_COMPARE_WITH_TIMEOUT(QColor(view.grab().toImage().pixel(60, 90)), QColor(191, 0, 0),
                                  kCycleTimeoutMs);
        QCOMPARE(conversions.count(), 0);
        // Changing the interval of the armed single-shot timer restarts it, so the snapshot
        // follows now rather than after its default 5000 ms.
        TimUpdateRun->setInterval(kShortTickMs);
        QTRY_COMPARE_WITH_TIMEOUT(conversions.count(), 1, kCycleTimeoutMs);
        QCOMPARE(conversions.at(0).at(0).value<conversion::Entry>(), conversion::Entry::Snapshot);
        QCOMPARE(conversions.at(0).at(1).toBool(), true);

        QFile saved(QStringLiteral("screenshot.png"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The file is named .png, yet its first two bytes must be the BMP signature "BM", so it is
        // read back as BMP explicitly.
        QCOMPARE(saved.read(2), QByteArray("BM"));
        saved.close();
        const QImage snapshot = QImageReader(QStringLiteral("screenshot.png"), "BMP").read();
        // The trim removes 100 px from both the width and the height of the view.
        QCOMPARE(snapshot.size(), view.size() - QSize(100, 100));
        // Pixels 10 px in from the top and from the bottom must still be the red and blue inks, so
        // the trim kept both halves.
        QCOMPARE(QColor(snapshot.pixel(10, 10)), QColor(191, 0, 0));
        QCOMPARE(QColor(snapshot.pixel(10, snapshot.height() - 10)), QColor(100, 64, 255));

        // Turned upright, the blue half is the frame's left half and the red its right.
        const conversion::FrameBuffer &frame = window.form.frame();
        QCOMPARE(frame.size(), conversion::kFrameBytes);
        // More than 200000 bytes of each of two values show that both halves survived conversion
        // as large uniform areas.
        QVERIFY(countBytes(frame, 0x33) > 200000);
        QVERIFY(countBytes(frame, 0x55) > 200000);

        QTRY_COMPARE_WITH_TIMEOUT(panel.requestLog(), kDelivery, kCycleTimeoutMs);
        // With 60 s cleared, the step leaves TimerRun idle after delivery.
        QVERIFY(!timer(window.form, "TimerRun")->isActive());
    }
};

} // namespace

// Runs every RunCycleTest slot under QTest; a non-zero result means a failure.
int runRunCycleTests(int argc, char **argv)
{
    RunCycleTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "run_cycle_test.moc"
