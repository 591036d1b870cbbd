// SPDX-License-Identifier: GPL-3.0-or-later
// The stock-photo commands in the window, against a photo host on 127.0.0.1: the
// stepping actions F1..F4, the download-convert-step command, the bound on retries,
// Escape, a stalled download, and the picture shown in the browser.
#include "app/picture_box.h"
#include "frame/run_mode.h"
#include "app_test_support.h"
#include "local_hosts.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace apptest {
namespace {

// Upper bound for downloads and stepping runs against the local host.
constexpr int kDownloadTimeoutMs = 10000;
// Browser steps such as creating the view, loading and answering scripts get a longer bound.
constexpr int kBrowserTimeoutMs = 30000;
// Size of every photo served by the tests. Checks of the shown picture and of naturalWidth rely on
// it.
const QSize kPhotoSize(320, 240);

QString logText(const app::TForm2 &form)
{
    // After a photo is shown, this box holds that photo's address on the host.
    return child<QPlainTextEdit>(form, "cxLog")->toPlainText();
}

// Runs `script` in the browser's page and returns its result as text (empty when the
// page does not answer).
QString evaluate(QWebEngineView &view, const QString &script)
{
    // The answer is kept in a shared_ptr because the callback may run after this function has
    // given up and returned. The lambda's copy keeps the storage alive.
    auto answer = std::make_shared<std::optional<QString>>();
    view.page()->runJavaScript(script, [answer](const QVariant &value) { *answer = value.toString(); });
    // qWaitFor spins the event loop so the page can answer. On time-out the result is empty.
    if (!QTest::qWaitFor([&answer] { return answer->has_value(); }, kBrowserTimeoutMs))
        return {};
    return answer->value_or(QString());
}

class PhotoSourceTest : public QObject {
    Q_OBJECT
private slots:
    // Clearing the settings keeps the stored counter and check boxes of one test out of the next.
    void init() { QSettings().clear(); }

    void steppingActions_data()
    {
        // The columns are: the action to trigger, the starting counter, the ids served as photos,
        // the ids served as web pages, the paths expected to be requested in order, the window
        // title, the counter afterwards, and whether a picture is shown.
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<QList<qint64>>("photos");
        QTest::addColumn<QList<qint64>>("webPages");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("counterAfter");
        QTest::addColumn<bool>("shown");
        const QString f1_20071012 = "/photos/20071012/pexels-photo-20071012.jpeg";
        // F1 goes one id up and finds a photo on the first try.
        QTest::newRow("F1 from 20071011")
            << "Action1" << qint64(20071011) << QList<qint64>{20071012} << QList<qint64>{}
            << QStringList{f1_20071012} << "Palimar 20071012 +1" << qint64(20071012) << true;
        // F2 first tries 10 ids up (100 to 110). After that miss it goes on as F1 in steps of two
        // (112), so the title shows F1's +1.
        QTest::newRow("F2 at 100, 110 missing: F1 two ids up")
            << "Action2" << qint64(100) << QList<qint64>{112} << QList<qint64>{}
            << QStringList{"/photos/110/pexels-photo-110.jpeg", "/photos/112/pexels-photo-112.jpeg"}
            << "Palimar 112 +1" << qint64(112) << true;
        // F3 jumps 50 ids, from 0 to 50, and the title shows +50.
        QTest::newRow("F3 at 0") << "Action3" << qint64(0) << QList<qint64>{50} << QList<qint64>{}
                                 << QStringList{"/photos/50/pexels-photo-50.jpeg"} << "Palimar 50 +50"
                                 << qint64(50) << true;
        // F4 tries one down (0), then, after the miss, two down (-2). Ids may go below zero, and
        // the path keeps the minus sign, as in "pexels-photo--2".
        QTest::newRow("F4 at 1, 0 missing: every second id down")
            << "Action4" << qint64(1) << QList<qint64>{-2} << QList<qint64>{}
            << QStringList{"/photos/0/pexels-photo-0.jpeg", "/photos/-2/pexels-photo--2.jpeg"}
            << "Palimar -2 -1" << qint64(-2) << true;
        // A web page served in place of a photo counts as a missing photo.
        QTest::newRow("F1 past a web page: two ids up")
            << "Action1" << qint64(20071011) << QList<qint64>{20071014} << QList<qint64>{20071012}
            << QStringList{f1_20071012, "/photos/20071014/pexels-photo-20071014.jpeg"} << "Palimar 20071014 +1"
            << qint64(20071014) << true;
        // Here id 0 answers with a web page instead of being absent, and the stepping is the same
        // as in the missing case.
        QTest::newRow("F4 past a web page: two ids down")
            << "Action4" << qint64(1) << QList<qint64>{-2} << QList<qint64>{0}
            << QStringList{"/photos/0/pexels-photo-0.jpeg", "/photos/-2/pexels-photo--2.jpeg"} << "Palimar -2 -1"
            << qint64(-2) << true;
    }
    void steppingActions()
    {
        QFETCH(QString, action);
        QFETCH(qint64, counter);
        QFETCH(QList<qint64>, photos);
        QFETCH(QList<qint64>, webPages);
        QFETCH(QStringList, paths);
        QFETCH(QString, title);
        QFETCH(qint64, counterAfter);
        QFETCH(bool, shown);
        // Each row gets a fresh host, so requestedPaths holds only this row's requests.
        LocalPhotoHost host;
        QVERIFY(host.listening());
        for (qint64 id : photos)
            host.servePhoto(id, jpegPhoto(kPhotoSize));
        for (qint64 id : webPages)
            host.serveWebPage(id);
        QuietWindow window;
        // setPhotoId sets the counter the actions step from.
        window.form.setPhotoId(counter);
        QSignalSpy conversions(&window.form, &app::TForm2::conversionFinished);

        child<QAction>(window.form, qPrintable(action))->trigger();
        // Stepping emits no conversion signal, so the test waits for the stepper to stop running.
        QTRY_VERIFY_WITH_TIMEOUT(!window.form.photoStepper().running(), kDownloadTimeoutMs);

        // The order of the paths matters and shows which ids were tried.
        QCOMPARE(host.requestedPaths(), paths);
        QCOMPARE(window.form.windowTitle(), title);
        QCOMPARE(window.form.photoId(), counterAfter);
        QCOMPARE(logText(window.form), shown ? host.address(counterAfter) : QString());
        QCOMPARE(child<app::PictureBox>(window.form, "Image1")->picture().size(),
                 shown ? kPhotoSize : QSize(0, 0));
        // The stepping actions convert and send nothing.
        QVERIFY(!window.form.conversionRunning());
        QCOMPARE(conversions.count(), 0);
        QVERIFY(window.messages.isEmpty());
        // The counter reached is what closing the window stores.
        window.form.SaveToRegistry();
        // Because init cleared the settings, the value under "imcnt" can only come from this call.
        QCOMPARE(QSettings().value("imcnt").toLongLong(), counterAfter);
    }

    void downloadConvertStep_data()
    {
        // The columns are: whether the 60 s box is checked, whether a whole picture is served, the
        // counter afterwards, and whether the repeat timer is armed.
        QTest::addColumn<bool>("sixtySeconds");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<qint64>("counterAfter");
        QTest::addColumn<bool>("repeatArmed");
        // A successful run moves the counter from 500 to 501 with the box on or off. Only the box
        // decides whether the timer is armed.
        QTest::newRow("60 s checked") << true << true << qint64(501) << true;
        QTest::newRow("60 s unchecked") << false << true << qint64(501) << false;
        // A conversion that fails stops the cycle on that id.
        QTest::newRow("damaged photo, 60 s checked") << true << false << qint64(500) << false;
    }
    void downloadConvertStep()
    {
        QFETCH(bool, sixtySeconds);
        QFETCH(bool, picture);
        QFETCH(qint64, counterAfter);
        QFETCH(bool, repeatArmed);
        LocalPhotoHost host;
        QVERIFY(host.listening());
        // For the damaged row, id 500 is served a short byte string whose conversion is expected
        // to fail.
        if (picture)
            host.servePhoto(500, jpegPhoto(kPhotoSize));
        else
            host.servePhoto(500, QByteArray("\xFF\xD8\xFF\xE0 cut short", 14));
        QuietWindow window;
        window.form.setPhotoId(500);
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(sixtySeconds);
        QSignalSpy conversions(&window.form, &app::TForm2::conversionFinished);

        // fotarin1 downloads the current id 500, not the next one, converts it, and only then
        // steps the counter.
        child<QAction>(window.form, "fotarin1")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(conversions.count(), 1, kDownloadTimeoutMs);

        QCOMPARE(host.requestedPaths(), QStringList{"/photos/500/pexels-photo-500.jpeg"});
        // The first argument of conversionFinished is the kind of entry and the second is whether
        // the conversion succeeded.
        QCOMPARE(conversions.at(0).at(0).value<conversion::Entry>(), conversion::Entry::Named);
        QCOMPARE(conversions.at(0).at(1).toBool(), picture);
        QCOMPARE(window.form.photoId(), counterAfter);
        if (picture) {
            // After stepping, the log shows the address of the next id, 501.
            QCOMPARE(logText(window.form), host.address(501));
            // A successful conversion leaves a full frame of kFrameBytes.
            QCOMPARE(window.form.frame().size(), conversion::kFrameBytes);
        }
        auto *TimerRun2 = child<QTimer>(window.form, "TimerRun2");
        // TimerRun2 is armed only when the box is checked and the conversion succeeded. It is
        // single-shot, so each cycle has to arm it again.
        QCOMPARE(TimerRun2->isActive(), repeatArmed);
        QVERIFY(TimerRun2->isSingleShot());
        // Unlike the stepping actions, this command leaves the title without an id.
        QCOMPARE(window.form.windowTitle(), "Palimar");
        QVERIFY(window.messages.isEmpty());
    }

    // No photos are served, so every request misses and the stepper gives up after its bound.
    void retryingEndsAfterTheBound()
    {
        LocalPhotoHost host;
        QVERIFY(host.listening());
        QuietWindow window;
        window.form.setPhotoId(0);
        QCOMPARE(window.form.photoStepper().maxIds(), 50);
        QElapsedTimer clock;
        clock.start();
        child<QAction>(window.form, "Action3")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window.form.photoStepper().running(), kDownloadTimeoutMs);
        // The elapsed time is only logged, not checked.
        qInfo("50 missing photos on 127.0.0.1: given up after %lld ms", clock.elapsed());
        // 50, then every second id up as F1: 52, 54, ..., 148.
        QCOMPARE(host.requestedPaths().size(), 50);
        QCOMPARE(host.requestedPaths().last(), "/photos/148/pexels-photo-148.jpeg");
        // gaveUpText is built from the number of tries and the last id, so the status names 50
        // tries ending at 148.
        QCOMPARE(window.form.statusText(), intake::PhotoStepper::gaveUpText(50, 148));
        // The counter stays at the last id tried. The title shows +1 because after F3's first jump
        // the search went on as F1.
        QCOMPARE(window.form.photoId(), qint64(148));
        QCOMPARE(window.form.windowTitle(), "Palimar 148 +1");
    }

    void escapeStopsADownloadAtOnce_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<qint64>("stalledId");
        // F1 requests the next id, 20071012, while fotarin1 requests the current one, 20071011. So
        // each row stalls the id its command asks for first.
        QTest::newRow("F1") << "Action1" << qint64(20071012);
        QTest::newRow("fotarin1") << "fotarin1" << qint64(20071011);
    }
    void escapeStopsADownloadAtOnce()
    {
        QFETCH(QString, command);
        QFETCH(qint64, stalledId);
        LocalPhotoHost host;
        QVERIFY(host.listening());
        // A stalled photo keeps its request open without answering.
        host.stallPhoto(stalledId);
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        window.form.setPhotoId(20071011);
        child<QAction>(window.form, qPrintable(command))->trigger();
        // Waiting for the one request ensures that Escape arrives while the download is still
        // running.
        QTRY_COMPARE_WITH_TIMEOUT(host.requestedPaths().size(), 1, kDownloadTimeoutMs);

        QTest::keyClick(&window.form, Qt::Key_Escape);
        // These checks run straight after the key click with no wait, so Escape must stop the
        // download synchronously.
        QVERIFY(!window.form.photoStepper().running());
        QVERIFY(window.form.stopRequested());
        QCOMPARE(window.form.statusText(), intake::PhotoStepper::stoppedText());
        // The counter stays at the stalled id, and the run mode's photo cycle is back to Idle.
        QCOMPARE(window.form.photoId(), stalledId);
        QCOMPARE(window.form.runMode().photoState(), frame::CycleState::Idle);
        // The 200 ms wait gives any late retry or conversion time to show itself. There must still
        // be one request and no conversion.
        QTest::qWait(200);
        QCOMPARE(host.requestedPaths().size(), 1);
        QVERIFY(!window.form.conversionRunning());
    }

    void stalledDownloadEndsAtTheTimeOutWithTheWindowResponsive()
    {
        // With the time-out cut to 400 ms, the stalled 20071012 gives up, and F1 goes two ids up
        // to 20071014, which is served.
        constexpr std::chrono::milliseconds kTimeout{400};
        LocalPhotoHost host;
        QVERIFY(host.listening());
        host.stallPhoto(20071012);
        host.servePhoto(20071014, jpegPhoto(kPhotoSize));
        QuietWindow window;
        window.form.photoStepper().download().setTimeout(kTimeout);
        window.form.setPhotoId(20071011);
        // A 10 ms ticker counts event-loop turns during the download. A loop blocked by the
        // stalled download would leave the count low.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start();
        QElapsedTimer clock;
        clock.start();

        child<QAction>(window.form, "Action1")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(logText(window.form), host.address(20071014), kDownloadTimeoutMs);

        const qint64 elapsed = clock.elapsed();
        qInfo("stalled download: next id shown after %lld ms (time-out %lld ms), %d ticks of a 10 ms "
              "timer meanwhile", elapsed, qint64(kTimeout.count()), ticks);
        // The next id can appear only once the stalled one has timed out.
        QVERIFY(elapsed >= kTimeout.count());
        // At least half the ticks the time-out allows are required: 400 / 10 / 2 = 20.
        QVERIFY2(ticks >= kTimeout.count() / 10 / 2, qPrintable(QString::number(ticks)));
        QCOMPARE(host.requestedPaths(), (QStringList{"/photos/20071012/pexels-photo-20071012.jpeg",
                                                     "/photos/20071014/pexels-photo-20071014.jpeg"}));
        QCOMPARE(window.form.windowTitle(), "Palimar 20071014 +1");
    }

    void missingFileGetsTheMessageBox()
    {
        QuietWindow window;
        // The message for a file that does not exist ends up in window.messages.
        window.form.LoadImageFromDisk(QStringLiteral("nowhere/x.jpg"));
        QCOMPARE(window.messages, QStringList{QStringLiteral("Файл не существует: nowhere/x.jpg")});
    }

    // From a fresh start, with no page loaded by anybody but the window itself.
    void stockPhotoIsVisibleAfterF1()
    {
        LocalPhotoHost host;
        QVERIFY(host.listening());
        // A solid red photo can be found by sampling one pixel of the page.
        const QColor red(191, 0, 0);
        host.servePhoto(20071012, jpegPhoto(kPhotoSize, red));
        QuietWindow window;
        // The factory makes the browser host create a real QWebEngineView. The view appears only
        // after the window is shown, hence the wait for browser().
        window.form.browserHost()->setViewFactory([](QWidget *parent) { return new QWebEngineView(parent); });
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        QTRY_VERIFY_WITH_TIMEOUT(window.form.browser() != nullptr, kBrowserTimeoutMs);
        QWebEngineView &view = *window.form.browser();
        window.form.setPhotoId(20071011);

        child<QAction>(window.form, "Action1")->trigger(); // F1
        // The photo sits centred at the top of the page, below the body's margin.
        const auto photoPixel = [&view] {
            // The sample is taken in the middle column at y = 8 + 240 / 2 = 128, where 8 is the
            // body margin.
            return QColor(view.grab().toImage().pixel(view.width() / 2, 8 + kPhotoSize.height() / 2));
        };
        const auto isRed = [&] {
            const QColor seen = photoPixel();
            // Each channel may differ a little from the exact red that was served.
            return qAbs(seen.red() - 191) < 12 && seen.green() < 12 && seen.blue() < 12;
        };
        // On failure the message gives the colour that was actually seen.
        QTRY_VERIFY2_WITH_TIMEOUT(isRed(), qPrintable(photoPixel().name()), kBrowserTimeoutMs);
        // The page stays at about:blank, so the photo is put into the page directly and not loaded
        // by navigating to the host.
        QCOMPARE(evaluate(view, "location.href"), "about:blank");
        QCOMPARE(evaluate(view, "getComputedStyle(document.body).backgroundColor"), "rgb(88, 88, 88)");
    }

    void downloadedPhotoIsShownInTheBrowser()
    {
        LocalPhotoHost host;
        QVERIFY(host.listening());
        host.servePhoto(20071012, jpegPhoto(kPhotoSize));
        QuietWindow window;
        window.form.browserHost()->setViewFactory([](QWidget *parent) { return new QWebEngineView(parent); });
        window.form.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.form.browser() != nullptr, kBrowserTimeoutMs);
        QWebEngineView &view = *window.form.browser();
        // Waiting for the host's first page and then loading a known page ensures that the checks
        // below see the photo replace that content.
        QTRY_VERIFY_WITH_TIMEOUT(window.form.browserHost()->firstPageLoaded(), kBrowserTimeoutMs);
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml("<html><body>start</body></html>");
        QVERIFY(loaded.wait(kBrowserTimeoutMs));
        window.form.setPhotoId(20071011);

        child<QAction>(window.form, "Action1")->trigger();
        // The photo must become the body's first element as an IMG whose source is a base64 data
        // URL.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, "document.body.firstElementChild.tagName"), "IMG",
                                  kBrowserTimeoutMs);
        QCOMPARE(evaluate(view, "document.body.firstElementChild.src.substring(0, 22)"),
                 "data:image/jpg;base64,");
        // A naturalWidth of 320 matches kPhotoSize, so the full photo is embedded.
        QCOMPARE(evaluate(view, "String(document.body.firstElementChild.naturalWidth)"), "320");
        QCOMPARE(evaluate(view, "getComputedStyle(document.body).backgroundColor"), "rgb(88, 88, 88)");
    }
};

} // namespace

// Runs every slot of the test object and returns QTest's result.
int runPhotoSourceTests(int argc, char **argv)
{
    PhotoSourceTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "photo_source_test.moc"
