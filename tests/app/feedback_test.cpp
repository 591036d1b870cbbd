// SPDX-License-Identifier: GPL-3.0-or-later
// How each chain of work ends for the operator: the last status says so (success with
// the time, or the first failure, or "Остановлено") in its own colour and in the log;
// nothing is sent after a failed or stopped conversion; after Escape a device command
// clicked by the operator runs.
#include "app_test_support.h"
#include "local_hosts.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

namespace apptest {
namespace {

// Runs one app::TForm2 window per test through a whole chain of work and checks how it ends.
// SendingWindow presets the host field, a file chooser and a clock stuck at 12:03. A test starts
// the chain with N4Click, an action or a key, then polls outcome() until it settles. It then
// compares the status text, the status colour, the log and the requests the panel emulator
// recorded. Settings are cleared before each test.
constexpr int kRunTimeoutMs = 60000;
using Outcome = app::TForm2::Outcome;

QString logText(const app::TForm2 &form)
{
    return child<QPlainTextEdit>(form, "cxLog")->toPlainText();
}

// The status line is the first QLabel in dxStatusBar1; its WindowText colour is what gets compared
// with outcomeColour().
QColor statusColour(const app::TForm2 &form)
{
    const QLabel *line = child<QStatusBar>(form, "dxStatusBar1")->findChild<QLabel *>();
    return line->palette().color(QPalette::WindowText);
}

// A window that sends to `host` and converts `file` when "Открыть из файла" is chosen.
struct SendingWindow : QuietWindow {
    // The file is read through the pointer at each chooser call, so changing the pointed-to string
    // between runs converts another file; that string must outlive the window.
    SendingWindow(const QString &host, const QString *file)
    {
        child<QLineEdit>(form, "edHost")->setText(host);
        form.setFileChooser([file](QWidget *) { return *file; });
        form.setClock([] { return QTime(12, 3); });
    }
};

class FeedbackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_picture = writeStripedPicture(QStringLiteral("feedback.png"), QSize(400, 300));
        QFile notAPicture(QStringLiteral("not-a-picture.jpg"));
        QVERIFY(notAPicture.open(QIODevice::WriteOnly));
        notAPicture.write("this is no JPEG");
    }
    void init() { QSettings().clear(); }

    void deliveryEndsWithTheTimeItWasShown()
    {
        PanelEmulatorProcess panel;
        QVERIFY(!panel.base().isEmpty());
        SendingWindow window(panel.base(), &m_picture);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(window.form.outcome(), Outcome::Done, kRunTimeoutMs);
        QCOMPARE(window.form.statusText(), "Показано на панели 12:03");
        QCOMPARE(statusColour(window.form), app::TForm2::outcomeColour(Outcome::Done));
        QVERIFY(logText(window.form).endsWith("Показано на панели 12:03"));
        QCOMPARE(panel.requestLog(),
                 (QStringList{"GET /erase 200", "POST /upload 200", "GET /view2 200"}));
    }

    // A delivery returns the window to manual mode: the next erase stops after the
    // upload, whose result the operator reads in a message box.
    void deliveryReturnsToManualMode()
    {
        PanelEmulatorProcess panel;
        QVERIFY(!panel.base().isEmpty());
        SendingWindow window(panel.base(), &m_picture);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(window.form.outcome(), Outcome::Done, kRunTimeoutMs);
        QVERIFY(window.messages.isEmpty());
        QVERIFY(window.form.manualMode());

        // In manual mode erase runs erase and upload only, so the status says uploaded and the
        // result comes in a message box reading OK.
        child<QAction>(window.form, "dxBarClear")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window.form.outcome(), Outcome::Done, kRunTimeoutMs);
        QCOMPARE(window.form.statusText(), "Загружено на панель 12:03");
        QCOMPARE(window.messages, QStringList{"OK"});
        // The pause lets a late /view2 reach the emulator, so the log compared below proves
        // nothing followed the upload.
        QTest::qWait(200);
        QCOMPARE(panel.requestLog(), (QStringList{"GET /erase 200", "POST /upload 200", "GET /view2 200",
                                                  "GET /erase 200", "POST /upload 200"}));
    }

    // Nobody listens at port 1: the erase fails first, and that is what stays.
    void firstFailureOfTheChainStays()
    {
        SendingWindow window(QStringLiteral("http://127.0.0.1:1"), &m_picture);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(window.form.outcome(), Outcome::Failed, kRunTimeoutMs);
        // Only the prefix is fixed; the rest is the network error text, and QVERIFY2 prints the
        // whole line on failure.
        QVERIFY2(window.form.statusText().startsWith("Не удалось стереть панель: Error: "),
                 qPrintable(window.form.statusText()));
        QCOMPARE(statusColour(window.form), app::TForm2::outcomeColour(Outcome::Failed));
        QVERIFY(logText(window.form).contains(window.form.statusText()));
        QVERIFY(window.messages.isEmpty());
        // Compared again after 200 ms, so no later step of the chain may overwrite the first
        // failure.
        const QString failure = window.form.statusText();
        QTest::qWait(200);
        QCOMPARE(window.form.statusText(), failure);
    }

    void nothingIsSentAfterAFailedConversion()
    {
        PanelEmulatorProcess panel;
        QVERIFY(!panel.base().isEmpty());
        // A local copy the chooser points at, swapped for another file before the second run.
        QString file = m_picture;
        SendingWindow window(panel.base(), &file);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(window.form.outcome(), Outcome::Done, kRunTimeoutMs);
        const QStringList sent = panel.requestLog();
        QCOMPARE(sent.size(), 3);

        file = QStringLiteral("not-a-picture.jpg");
        // Made after the first run, so its count covers only the second; argument 1 of the signal
        // is the success flag.
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        QCOMPARE(finished.at(0).at(1).toBool(), false);
        QCOMPARE(window.form.outcome(), Outcome::Failed);
        QVERIFY(!window.form.statusText().contains("esp32"));
        // The request log must still equal the three requests of the first run.
        QTest::qWait(300);
        QCOMPARE(panel.requestLog(), sent);
    }

    void escapeStopsAndADeviceCommandClickedAfterwardsRuns()
    {
        PanelEmulatorProcess panel;
        QVERIFY(!panel.base().isEmpty());
        SendingWindow window(panel.base(), &m_picture);
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        // The conversion imPaint() starts is still running when Escape is pressed; the status
        // changes at once, before the conversion signals its end.
        QVERIFY(window.form.imPaint(m_picture));
        QTest::keyClick(&window.form, Qt::Key_Escape);
        QCOMPARE(window.form.statusText(), "Остановлено");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        QCOMPARE(window.form.outcome(), Outcome::Stopped);
        QCOMPARE(window.form.statusText(), "Остановлено");
        QCOMPARE(statusColour(window.form), app::TForm2::outcomeColour(Outcome::Stopped));
        QTest::qWait(300);
        // The stopped chain sent nothing to the panel.
        QVERIFY(panel.requestLog().isEmpty());

        // The stop does not swallow a later click: the show action sends just view2.
        child<QAction>(window.form, "dxBarButShow")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(panel.requestLog(), QStringList{"GET /view2 200"}, kRunTimeoutMs);
    }

private:
    QString m_picture;
};

} // namespace

// Returns non-zero when any test of this object failed.
int runFeedbackTests(int argc, char **argv)
{
    FeedbackTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "feedback_test.moc"
