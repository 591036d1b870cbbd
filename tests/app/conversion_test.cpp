// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/picture_box.h"
#include "app_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace apptest {
namespace {

// A whole conversion, which also starts the device chain when CheckBox2 is checked.
constexpr int kRunTimeoutMs = 60000;

class ConversionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before every test: an 800 x 600 striped picture, and a .bmp file whose bytes
        // are plain text.
        m_landscape = writeStripedPicture(QStringLiteral("landscape.png"), QSize(800, 600));
        QFile notAPicture(QStringLiteral("broken.bmp"));
        QVERIFY(notAPicture.open(QIODevice::WriteOnly));
        // The file is closed and written out when notAPicture goes out of scope.
        notAPicture.write("this is no bitmap");
    }

    void openFromFileFillsFrameHalvesAndProgress()
    {
        QuietWindow window;
        window.form.setFileChooser([this](QWidget *) { return m_landscape; });
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        QString statusAtEnd;
        QString logAtEnd;
        // Read when the run ends: the device chain it starts writes how it ended to the log.
        connect(&window.form, &app::TForm2::conversionFinished, this, [&] {
            statusAtEnd = window.form.statusText();
            logAtEnd = child<QPlainTextEdit>(window.form, "cxLog")->toPlainText();
        });

        window.form.N4Click();
        // The run is still going when N4Click returns, and cxBar60s is unchecked while it works;
        // the cancelled test shows it checked when no run starts.
        QVERIFY(window.form.conversionRunning());
        QVERIFY(!child<QCheckBox>(window.form, "cxBar60s")->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        QCOMPARE(finished.at(0).at(1).toBool(), true);

        const conversion::FrameBuffer &Data = window.form.frame();
        QCOMPARE(Data.size(), conversion::kFrameBytes);
        // Somewhere in the first two halves there is a non-zero byte, while every byte after them
        // stays zero.
        QVERIFY(std::any_of(Data.begin(), Data.begin() + 2 * conversion::kHalfBytes,
                            [](std::uint8_t byte) { return byte != 0; }));
        QVERIFY(std::all_of(Data.begin() + 2 * conversion::kHalfBytes, Data.end(),
                            [](std::uint8_t byte) { return byte == 0; }));
        // The landscape comes out as a 1200 x 1600 picture, and each of the two halves as 600 x
        // 1600.
        QCOMPARE(child<app::PictureBox>(window.form, "Image1")->picture().size(), QSize(1200, 1600));
        QCOMPARE(child<app::PictureBox>(window.form, "Image2")->picture().size(), QSize(600, 1600));
        QCOMPARE(child<app::PictureBox>(window.form, "Image3")->picture().size(), QSize(600, 1600));
        auto *progress = child<QProgressBar>(window.form, "cxProgressBar1");
        QCOMPARE(progress->maximum(), 1600);
        // The file entry ends its progress at 1591, not at the maximum of 1600; the escape test
        // expects the same value.
        QCOMPARE(progress->value(), 1591);
        // With cxCBnotText checked, as it is by default, a successful run writes nothing to the
        // log.
        QVERIFY(logAtEnd.isEmpty());
        QVERIFY(child<QAction>(window.form, "ButUpl")->isEnabled());
        // "Сразу загружать" is checked: the run ends by starting the erase command.
        QCOMPARE(statusAtEnd, "Подготовка места для загрузки на esp32");
        QVERIFY(window.messages.isEmpty());
    }

    void briefUncheckedFillsTheLogWithTheListing()
    {
        QuietWindow window;
        window.form.setFileChooser([this](QWidget *) { return m_landscape; });
        // Unchecking cxCBnotText asks for the full listing; unchecking CheckBox2 keeps the device
        // chain from starting.
        child<QCheckBox>(window.form, "cxCBnotText")->setChecked(false);
        child<QCheckBox>(window.form, "CheckBox2")->setChecked(false);
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        const QString log = child<QPlainTextEdit>(window.form, "cxLog")->toPlainText();
        // A listing of more than 2,400,000 characters containing hexadecimal values.
        QVERIFY(log.size() > 480000 * 5);
        QVERIFY(log.contains("0x"));
        // With CheckBox2 unchecked the window ends up in manual mode.
        QVERIFY(window.form.manualMode());
    }

    void cancelledDialogChangesNothing()
    {
        QuietWindow window;
        // An empty file name stands for a cancelled dialog.
        window.form.setFileChooser([](QWidget *) { return QString(); });
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        window.form.N4Click();
        QVERIFY(!window.form.conversionRunning());
        QVERIFY(child<QCheckBox>(window.form, "cxBar60s")->isChecked());
        QVERIFY(window.form.frame().empty());
        // This status is set before the dialog opens and is all that remains; the frame stays
        // empty and cxBar60s stays checked.
        QCOMPARE(window.form.statusText(), "Открываем картинку");
        // The short wait lets any queued signal arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);
    }

    void secondRunIsRefusedWhileOneIsUnderWay()
    {
        QuietWindow window;
        window.form.setFileChooser([this](QWidget *) { return m_landscape; });
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        window.form.N4Click();
        // While a run is under way imPaint refuses and the status says the window is busy.
        QVERIFY(!window.form.imPaint(m_landscape));
        QCOMPARE(window.form.statusText(), app::TForm2::kBusyStatus);
        // The browser entry is refused as well: after the wait there is still only one finished
        // signal, the first run's own.
        window.form.cxButton4Click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
    }

    // Escape right after the start: the file entry still steps its progress to the
    // last tenth row, the named entry stops where it saw the request.
    void escapeStopsTheRun_data()
    {
        QTest::addColumn<bool>("chosenFile");
        QTest::newRow("N4Click") << true;
        QTest::newRow("imPaint") << false;
    }
    void escapeStopsTheRun()
    {
        QFETCH(bool, chosenFile);
        QuietWindow window;
        window.form.setFileChooser([this](QWidget *) { return m_landscape; });
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        // N4Click goes through the file chooser, while imPaint is given the file name directly and
        // returns whether the run started.
        if (chosenFile)
            window.form.N4Click();
        else
            QVERIFY(window.form.imPaint(m_landscape));
        // Sent right after the start, while the run is still going.
        QTest::keyClick(&window.form, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        const int progress = child<QProgressBar>(window.form, "cxProgressBar1")->value();
        if (chosenFile)
            QCOMPARE(progress, 1591);
        else
            QVERIFY(progress < 1600);
        // The stop request also holds back the device chain.
        QCOMPARE(window.form.statusText().contains("esp32"), false);
    }

    void badPictureIsReportedAndTheOldFrameKept()
    {
        QuietWindow window;
        child<QCheckBox>(window.form, "CheckBox2")->setChecked(false); // no device chain
        QString file = m_landscape;
        // The lambda captures file by reference, so changing file below changes what the second
        // N4Click opens.
        window.form.setFileChooser([&file](QWidget *) { return file; });
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        // The frame of the good run is copied to compare after the failed one.
        const conversion::FrameBuffer before = window.form.frame();

        file = QStringLiteral("broken.bmp");
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kRunTimeoutMs);
        QCOMPARE(finished.at(1).at(1).toBool(), false);
        // The file-chooser entry shows one message box, and its text also becomes the status and
        // the whole log.
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.form.statusText(), window.messages.constFirst());
        QCOMPARE(child<QPlainTextEdit>(window.form, "cxLog")->toPlainText(),
                 window.messages.constFirst());
        // The failed run leaves the earlier frame as it was, and upload stays possible.
        QVERIFY(window.form.frame() == before);
        QVERIFY(child<QAction>(window.form, "ButUpl")->isEnabled());
    }

    void namedRunFailureShowsNoMessageBox()
    {
        QuietWindow window;
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        // imPaint accepts the name and starts the run; the missing file only shows up as a failure
        // later.
        QVERIFY(window.form.imPaint(QStringLiteral("missing.jpg")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        QCOMPARE(finished.at(0).at(1).toBool(), false);
        // A failed run started through imPaint raises no message box but leaves a non-empty
        // status.
        QVERIFY(window.messages.isEmpty());
        QVERIFY(!window.form.statusText().isEmpty());
        // Even after this failure the frame has its full size, unlike the cancelled run, where it
        // stays empty.
        QCOMPARE(window.form.frame().size(), conversion::kFrameBytes);
    }

private:
    QString m_landscape;
};

} // namespace

int runConversionTests(int argc, char **argv)
{
    // The test object lives on the stack only for the qExec call.
    ConversionTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "conversion_test.moc"
