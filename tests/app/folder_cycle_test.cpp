// SPDX-License-Identifier: GPL-3.0-or-later
// "Открыть папку…" in the window: a folder's pictures shown one after another by the
// run mode, in the chosen order, going on over a restart, past a bad picture and an
// empty folder, and on to the panel emulator.
#include "frame/run_mode.h"
#include "app/settings.h"
#include "app_test_support.h"
#include "local_hosts.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace apptest {
namespace {

// Drives the window's open-folder action against temporary picture folders and watches what each
// conversion took. PictureFolder builds the folder, chooseFolder() replaces the folder dialog, and
// ShownPictures hooks conversionFinished to collect the log on success and the status on failure.
// To bound the cycle, tests either shorten TimerRun2 or clear the 60 s box, then poll runMode()
// for its photo state or busy flag. Settings are cleared before each test, and two tests save and
// reload them to check what a new window keeps.
constexpr int kCycleTimeoutMs = 30000;
// Interval the tests give TimerRun2 so the cycle's steps follow each other quickly.
constexpr int kShortTickMs = 20;
const QSize kPictureSize(64, 48);

// A folder of pictures below the working folder.
class PictureFolder {
public:
    // QTemporaryDir replaces the XXXXXX with a unique name and removes the folder with its
    // contents when destroyed. Names with a slash get their subfolders made first, and every name,
    // notes.txt included, goes through writeStripedPicture.
    explicit PictureFolder(const QStringList &pictures) : m_dir(QDir::current().filePath(QStringLiteral("folder-XXXXXX")))
    {
        for (const QString &picture : pictures) {
            QDir().mkpath(QFileInfo(path(picture)).absolutePath());
            writeStripedPicture(path(picture), kPictureSize);
        }
    }
    QString path() const { return m_dir.path(); }
    QString path(const QString &picture) const { return m_dir.filePath(picture); }

private:
    QTemporaryDir m_dir;
};

// Records which of the folder's pictures each conversion took (the log names it once
// the conversion has ended), and the failures.
struct ShownPictures {
    // The whole log text is stored on success, so comparing entries with bare relative names
    // relies on the log holding only that name when the signal fires. The form is the connection's
    // context, so the connection ends with the form.
    explicit ShownPictures(app::TForm2 &form)
    {
        QObject::connect(&form, &app::TForm2::conversionFinished, &form,
                         [this, &form](conversion::Entry, bool succeeded) {
                             if (succeeded)
                                 names << child<QPlainTextEdit>(form, "cxLog")->toPlainText();
                             else
                                 failures << form.statusText();
                         });
    }
    QStringList names;
    QStringList failures;
};

void chooseFolder(app::TForm2 &form, const QString &folder)
{
    // The start path the window offers is ignored; the test's folder is always returned.
    form.setFolderChooser([folder](QWidget *, const QString &) { return folder; });
}

QTimer *timerRun2(const app::TForm2 &form)
{
    return child<QTimer>(form, "TimerRun2");
}

class FolderCycleTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QSettings().clear(); }

    void walksTheFolderInNameOrderAndRepeatsWithSixtySeconds()
    {
        // notes.txt is left out and subfolders are walked; in name order the four pictures run
        // A.bmp, b.png, sub/c.jpg, sub/deeper/d.jpeg, so six names mean one full pass plus the
        // first two of the next.
        const PictureFolder folder({"b.png", "A.bmp", "sub/c.jpg", "notes.txt", "sub/deeper/d.jpeg"});
        QuietWindow window;
        chooseFolder(window.form, folder.path());
        child<QAction>(window.form, "folderOrderName")->trigger();
        timerRun2(window.form)->setInterval(kShortTickMs);
        ShownPictures shown(window.form);
        // Counts stock-photo steps; the folder cycle must trigger none.
        QSignalSpy stockSteps(child<QAction>(window.form, "fotarin1"), &QAction::triggered);

        child<QAction>(window.form, "openFolder")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(shown.names.size() >= 6, kCycleTimeoutMs);

        QCOMPARE(shown.names.mid(0, 6),
                 (QStringList{"A.bmp", "b.png", "sub/c.jpg", "sub/deeper/d.jpeg", "A.bmp", "b.png"}));
        QVERIFY(shown.failures.isEmpty());
        QCOMPARE(stockSteps.count(), 0);
        QVERIFY(window.messages.isEmpty());

        // Cleared, "60 s" lets the armed step run once more and arms nothing after it.
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);
        QTRY_COMPARE_WITH_TIMEOUT(window.form.runMode().photoState(), frame::CycleState::Idle, kCycleTimeoutMs);
        // Ten ticks of waiting after Idle must add no name.
        const qsizetype shownAtStop = shown.names.size();
        QTest::qWait(10 * kShortTickMs);
        QCOMPARE(shown.names.size(), shownAtStop);
    }

    void shuffleShowsEachPictureOnceAcrossARestart()
    {
        const QStringList pictures{"one.png", "two.png", "three.png", "four.png", "five.png"};
        const PictureFolder folder(pictures);
        QStringList names;
        {
            QuietWindow window;
            chooseFolder(window.form, folder.path());
            // With 60 s cleared each trigger shows one picture and stops.
            child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);
            ShownPictures shown(window.form);
            // Shuffle is the order when the settings are empty.
            QVERIFY(window.form.folderOrder() == frame::FolderOrder::Shuffle);
            // Four runs for five pictures, each waiting until the run mode is no longer busy
            // before the next trigger.
            for (int i = 1; i < pictures.size(); ++i) {
                child<QAction>(window.form, "openFolder")->trigger();
                QTRY_COMPARE_WITH_TIMEOUT(shown.names.size(), i, kCycleTimeoutMs);
                QTRY_VERIFY_WITH_TIMEOUT(!window.form.runMode().busy(), kCycleTimeoutMs);
            }
            names = shown.names;
            // Saved inside the scope, before the window is destroyed at its end.
            window.form.SaveToRegistry();
        }
        QSettings store;
        QCOMPARE(store.value("folder").toString(), folder.path());
        QCOMPARE(store.value("folderOrder").toString(), "shuffle");
        // The folder history file is kept on disk, and the next window's single run shows the one
        // picture this run left.
        QVERIFY(QFile::exists(app::Settings::folderHistoryPath()));

        QuietWindow window;
        window.form.LoadFromRegistry();
        QCOMPARE(window.form.pictureFolder(), folder.path());
        QString offered;
        // Records the start path the dialog is offered and accepts it, so the reloaded window must
        // offer the saved folder.
        window.form.setFolderChooser([&offered](QWidget *, const QString &start) {
            offered = start;
            return start;
        });
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);
        ShownPictures shown(window.form);
        child<QAction>(window.form, "openFolder")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(shown.names.size(), 1, kCycleTimeoutMs);
        QCOMPARE(offered, folder.path());
        names += shown.names;

        // The one picture the first run left is the one the second shows.
        QStringList sorted = names;
        // Both lists are sorted: five names equal to the five pictures means none repeated and
        // none missed.
        sorted.sort();
        QStringList expected = pictures;
        expected.sort();
        QCOMPARE(sorted, expected);
    }

    void orderIsKeptInTheSettings()
    {
        const PictureFolder folder({"a.png"});
        {
            QuietWindow window;
            chooseFolder(window.form, folder.path());
            child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);
            child<QAction>(window.form, "folderOrderDate")->trigger();
            child<QAction>(window.form, "openFolder")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!window.form.runMode().busy(), kCycleTimeoutMs);
            window.form.SaveToRegistry();
        }
        QuietWindow window;
        window.form.LoadFromRegistry();
        QVERIFY(window.form.folderOrder() == frame::FolderOrder::Date);
        // The order actions are checked one at a time: Date comes back checked, Shuffle does not.
        QVERIFY(child<QAction>(window.form, "folderOrderDate")->isChecked());
        QVERIFY(!child<QAction>(window.form, "folderOrderShuffle")->isChecked());
    }

    void aBadPictureIsPassedOverAndTheCycleGoesOn()
    {
        const PictureFolder folder({"b-good.png"});
        QFile bad(folder.path("a-bad.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("\xff\xd8\xff\xe0 not really a JPEG");
        bad.close();
        QuietWindow window;
        chooseFolder(window.form, folder.path());
        // a-bad.jpg sorts before b-good.png in name order, so its failure comes first and the good
        // picture follows.
        child<QAction>(window.form, "folderOrderName")->trigger();
        timerRun2(window.form)->setInterval(kShortTickMs);
        ShownPictures shown(window.form);

        child<QAction>(window.form, "openFolder")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(shown.failures.size(), 1, kCycleTimeoutMs);
        // The failure text is the status line captured when the conversion ended.
        QVERIFY2(shown.failures.at(0).startsWith("Картинка пропущена: ") && shown.failures.at(0).contains("a-bad.jpg"),
                 qPrintable(shown.failures.at(0)));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.names.isEmpty(), kCycleTimeoutMs);
        QCOMPARE(shown.names.at(0), "b-good.png");
        // Picture sources never open a message box; the status line says it.
        QVERIFY(window.messages.isEmpty());
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);
        // Clearing 60 s lets the cycle reach Idle before the window is destroyed.
        QTRY_COMPARE_WITH_TIMEOUT(window.form.runMode().photoState(), frame::CycleState::Idle, kCycleTimeoutMs);
    }

    void anEmptyOrMissingFolderIsSaidSo_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("status");
        QTest::newRow("empty") << true << "В папке «%1» нет картинок";
        QTest::newRow("missing") << false << "Папка «%1» недоступна";
    }
    void anEmptyOrMissingFolderIsSaidSo()
    {
        QFETCH(bool, exists);
        QFETCH(QString, status);
        // The txt file exists only to create the subfolder and is then removed, leaving a folder
        // with no pictures; the missing row points at gone, never made.
        const PictureFolder folder({"only-text/notes.txt"});
        QFile::remove(folder.path("only-text/notes.txt"));
        const QString path = exists ? folder.path() : folder.path("gone");
        QuietWindow window;
        chooseFolder(window.form, path);
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);
        QSignalSpy conversions(&window.form, &app::TForm2::conversionFinished);

        child<QAction>(window.form, "openFolder")->trigger();
        // Both checks follow the trigger directly: the refusal is reported at once and no
        // conversion starts.
        QCOMPARE(window.form.statusText(), status.arg(path));
        QCOMPARE(window.form.outcome(), app::TForm2::Outcome::Failed);
        QCOMPARE(conversions.count(), 0);
        QCOMPARE(window.form.runMode().photoState(), frame::CycleState::Idle);
        QVERIFY(window.messages.isEmpty());
    }

    void timerRun2RepeatsTheCycleStartedLast()
    {
        LocalPhotoHost host;
        QVERIFY(host.listening());
        // Id 500 answers a JPEG; ids the host was not told about answer 404.
        host.servePhoto(500);
        const PictureFolder folder({"a.png", "b.png"});
        QuietWindow window;
        window.form.photoStepper().setMaxIds(2);
        window.form.setPhotoId(500);
        chooseFolder(window.form, folder.path());
        ShownPictures shown(window.form);
        QSignalSpy stockSteps(child<QAction>(window.form, "fotarin1"), &QAction::triggered);
        QSignalSpy conversions(&window.form, &app::TForm2::conversionFinished);

        child<QAction>(window.form, "openFolder")->trigger();
        // 60 s stays checked here, so after the folder's picture the cycle waits Armed for its
        // next tick.
        QTRY_COMPARE_WITH_TIMEOUT(window.form.runMode().photoState(), frame::CycleState::Armed, kCycleTimeoutMs);
        // The stock step started by hand becomes the cycle started last; the two conversions are
        // the folder picture and photo 500.
        child<QAction>(window.form, "fotarin1")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(conversions.count(), 2, kCycleTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.form.runMode().photoState(), frame::CycleState::Armed, kCycleTimeoutMs);

        // The next tick steps the stock photos (501 and 502 are missing: the cycle ends).
        timerRun2(window.form)->start(kShortTickMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.form.runMode().photoState(), frame::CycleState::Idle, kCycleTimeoutMs);
        // One trigger by hand and one by the tick.
        QCOMPARE(stockSteps.count(), 2);
        QCOMPARE(shown.names.size(), 2); // the folder's picture and the stock photo
        QCOMPARE(window.form.photoId(), qint64(502));
    }

    void aFolderPictureReachesThePanel()
    {
        PanelEmulatorProcess panel;
        QVERIFY(!panel.base().isEmpty());
        const PictureFolder folder({"holiday.png"});
        QuietWindow window;
        child<QLineEdit>(window.form, "edHost")->setText(panel.base());
        chooseFolder(window.form, folder.path());
        // With 60 s cleared the one picture is sent and the timer stays stopped.
        child<QCheckBox>(window.form, "cxBar60s")->setChecked(false);

        child<QAction>(window.form, "openFolder")->trigger();
        // A folder picture goes through the same erase, upload, view2 chain as a file.
        QTRY_COMPARE_WITH_TIMEOUT(panel.requestLog(),
                                  (QStringList{"GET /erase 200", "POST /upload 200", "GET /view2 200"}),
                                  kCycleTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.form.outcome(), app::TForm2::Outcome::Done, kCycleTimeoutMs);
        QVERIFY(!timerRun2(window.form)->isActive());
    }
};

} // namespace

int runFolderCycleTests(int argc, char **argv)
{
    FolderCycleTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "folder_cycle_test.moc"
