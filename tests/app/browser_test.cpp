// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded browser: its creation and retries, refused popups, and the snapshot
// conversion. These start the real browser engine.
#include "app/browser_host.h"
#include "app_test_support.h"

#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace apptest {
namespace {

// Generous, because the first view starts the whole browser engine and loads can be slow.
constexpr int kBrowserTimeoutMs = 30000;

// Records what the refusing page answers when a page asks for a new window.
class AskingPage : public app::RefusingPage {
public:
    int asked = 0;
    // Starts as this, a non-null value, so comparing it with nullptr later proves that
    // createWindow ran and refused.
    QWebEnginePage *answered = this;

protected:
    // Counts the request, then returns whatever the refusing base class answers.
    QWebEnginePage *createWindow(WebWindowType type) override
    {
        ++asked;
        answered = RefusingPage::createWindow(type);
        return answered;
    }
};

bool loadHtml(QWebEngineView &view, const QString &html)
{
    // The spy exists before setHtml, so a load that finishes at once is still caught.
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.setHtml(html);
    // False on timeout or when the signal's first argument, the load's success flag, is false.
    return loaded.wait(kBrowserTimeoutMs) && loaded.constFirst().constFirst().toBool();
}

class BrowserTest : public QObject {
    Q_OBJECT
private slots:
    // The factory fails twice and succeeds on the third call; Timer2 is expected to be running
    // while attempts fail and to stop once a view exists.
    void creationIsRetriedWhileTheEngineIsNotReady()
    {
        QuietWindow window;
        int attempts = 0;
        window.form.browserHost()->setViewFactory([&attempts](QWidget *host) -> QWebEngineView * {
            if (++attempts < 3)
                return nullptr;
            return new QWebEngineView(host);
        });
        window.form.show();
        auto *Timer2 = child<QTimer>(window.form, "Timer2");
        QVERIFY(Timer2->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(window.form.browser() != nullptr, kBrowserTimeoutMs);
        QCOMPARE(attempts, 3);
        QVERIFY(!Timer2->isActive());
        // The browser fills its host once it has been created.
        QTRY_COMPARE(window.form.browser()->size(), window.form.browserHost()->size());
    }

    // Three ways a page can ask for a new window: a sized popup, a blank target, and a clicked
    // link with a blank target.
    void pagesOpenNoSecondWindow_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("script popup") << "window.open('about:blank', 'popup', 'width=200')";
        QTest::newRow("new tab") << "window.open('about:blank', '_blank')";
        QTest::newRow("link with a new-window target")
            << "var a = document.createElement('a'); a.href = 'about:blank';"
               " a.target = '_blank'; document.body.appendChild(a); a.click()";
    }
    void pagesOpenNoSecondWindow()
    {
        QFETCH(QString, script);
        app::BrowserHost host;
        host.resize(400, 300);
        auto *page = new AskingPage;
        // The page is given to the view as its parent, so it is destroyed together with the view.
        host.setViewFactory([page](QWidget *parent) {
            auto *view = new QWebEngineView(parent);
            page->setParent(view);
            view->setPage(page);
            return view;
        });
        QVERIFY(host.createBrowser());
        QWebEngineView &view = *host.browser();
        // Without this the engine itself might block window.open, and createWindow would never be
        // asked.
        view.settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        // The host's own first page is awaited first, so its load is not mistaken for the test
        // page's.
        QTRY_VERIFY_WITH_TIMEOUT(host.firstPageLoaded(), kBrowserTimeoutMs);
        QVERIFY(loadHtml(view, "<html><body>popup test</body></html>"));
        view.page()->runJavaScript(script);
        // Exactly one request per script, and the refusing page's answer is no window.
        QTRY_COMPARE_WITH_TIMEOUT(page->asked, 1, kBrowserTimeoutMs);
        QCOMPARE(page->answered, nullptr);
    }

    void snapshotIsTrimmedSavedAsBitmapAndConverted()
    {
        QuietWindow window;
        window.form.browserHost()->setViewFactory([](QWidget *host) {
            auto *view = new QWebEngineView(host);
            // A RefusingPage owned by the view, as the popup test uses.
            view->setPage(new app::RefusingPage(view));
            return view;
        });
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        QTRY_VERIFY_WITH_TIMEOUT(window.form.browser() != nullptr, kBrowserTimeoutMs);
        QWebEngineView &view = *window.form.browser();
        // After the window's own first page, which would end the load below.
        QTRY_VERIFY_WITH_TIMEOUT(window.form.browserHost()->firstPageLoaded(), kBrowserTimeoutMs);
        QVERIFY(loadHtml(view, "<html><body style='margin:0;background:#bf0000'></body></html>"));
        QTest::qWait(500); // the page's first frame reaches the view after the load

        // Spied on before the click, so a quick end of the run is not missed.
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        // Removed so the checks below cannot pass on a file left by an earlier test.
        QFile::remove(QStringLiteral("screenshot.png"));
        // Invoked through the meta-object, so the button's click slot runs as a user's click
        // would.
        child<QWidget>(window.form, "cxButton4")->metaObject()->invokeMethod(
            child<QWidget>(window.form, "cxButton4"), "click");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kBrowserTimeoutMs);
        // The signal's second argument is true for a run that succeeded; the bad-picture test
        // expects false.
        QCOMPARE(finished.at(0).at(1).toBool(), true);

        QFile saved(QStringLiteral("screenshot.png"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The file starts with the bitmap signature even though its name ends in .png.
        QCOMPARE(saved.read(2), QByteArray("BM"));
        saved.close();
        // The format is forced, so the reader does not go by the .png suffix.
        QImageReader reader(QStringLiteral("screenshot.png"), "BMP");
        const QImage snapshot = reader.read();
        // Matches the trim: 50 + 50 columns and 80 + 20 rows taken off the view's size.
        QCOMPARE(snapshot.size(), view.size() - QSize(100, 100));
        QCOMPARE(QColor(snapshot.pixel(10, 10)), QColor(191, 0, 0));
        QCOMPARE(window.form.frame().size(), conversion::kFrameBytes);
        // Every pixel of the page was red, the panel's red ink (code 3): 0x33 bytes.
        QCOMPARE(int(window.form.frame()[0]), 0x33);
    }

    void tinySnapshotEndsTheEntryWithAStatusText()
    {
        QuietWindow window;
        window.form.browserHost()->setViewFactory(
            [](QWidget *host) { return new QWebEngineView(host); });
        window.form.resize(300, 200);
        window.form.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.form.browser() != nullptr, kBrowserTimeoutMs);
        // The minimum is cleared before the fixed size is set, so that the view can be made 90 x
        // 90.
        window.form.browser()->setMinimumSize(0, 0);
        window.form.browser()->setFixedSize(90, 90);
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        // 90 - 100 leaves nothing to trim, so the entry ends inside this call: no run is left
        // going, the status names the size and conversionFinished never fires.
        window.form.cxButton4Click();
        QVERIFY(!window.form.conversionRunning());
        QVERIFY2(window.form.statusText().contains("90 x 90"), qPrintable(window.form.statusText()));
        QCOMPARE(finished.count(), 0);
    }
};

} // namespace

int runBrowserTests(int argc, char **argv)
{
    BrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "browser_test.moc"
