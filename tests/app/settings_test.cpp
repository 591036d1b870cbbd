// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"
#include "app_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace apptest {
namespace {

// Tests that app::Settings values survive a round trip through QSettings, and checks what the
// window shows when the store is empty, holds values, or holds the wrong kinds.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Clears the store before each test, so a missing key means "not saved"; the contains() checks
    // depend on that.
    void init() { QSettings().clear(); }

    // Host strings must come back unchanged, blanks included; the counter comes back as its low 32
    // bits read as a signed value.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<qint64>("readBack");
        QTest::newRow("plain") << "http://10.1.2.3" << qint64(20071011) << qint64(20071011);
        QTest::newRow("blanks kept") << "  http://10.1.2.3/ " << qint64(5) << qint64(5);
        // 2147483648 is 2^31, which reads back as -2147483648 when taken as signed 32 bits.
        QTest::newRow("past 31 bits") << "x" << qint64(2147483648) << qint64(-2147483648);
        // 4294967296 is 2^32, so only the 7 is left in the low 32 bits.
        QTest::newRow("past 32 bits") << "x" << qint64(4294967296 + 7) << qint64(7);
        QTest::newRow("negative") << "x" << qint64(-2) << qint64(-2);
    }
    void roundTrip()
    {
        QFETCH(QString, host);
        QFETCH(qint64, counter);
        QFETCH(qint64, readBack);
        app::Settings saved;
        saved.edHost = host;
        saved.imcnt = counter;
        saved.SaveToRegistry();

        app::Settings loaded;
        // An empty list from LoadFromRegistry means every stored value was read without a problem.
        QVERIFY(loaded.LoadFromRegistry().isEmpty());
        QCOMPARE(loaded.edHost, host);
        QCOMPARE(loaded.imcnt, readBack);
    }

    // With an empty store, the window shows the default host and the counter 20071011, and
    // SaveToRegistry then writes both keys.
    void firstStartKeepsDefaultsAndCloseCreatesBothValues()
    {
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        QCOMPARE(child<QLineEdit>(window.form, "edHost")->text(), app::Settings::defaultHost());
        QCOMPARE(window.form.photoId(), qint64(20071011));

        window.form.SaveToRegistry();
        QSettings store;
        QCOMPARE(store.value("edHost").toString(), app::Settings::defaultHost());
        // Read with toInt, so the counter must be stored in a form QSettings can convert to int.
        QCOMPARE(store.value("imcnt").toInt(), 20071011);
    }

    // Stored values take the place of defaults: the host is kept verbatim with its surrounding
    // blanks, and a negative counter is accepted.
    void windowReadsStoredValuesAtFirstShowing()
    {
        QSettings store;
        store.setValue("edHost", " http://127.0.0.1:8080 ");
        store.setValue("imcnt", -5);
        store.sync();
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        QCOMPARE(child<QLineEdit>(window.form, "edHost")->text(), " http://127.0.0.1:8080 ");
        QCOMPARE(window.form.photoId(), qint64(-5));
    }

    // A counter that is not a number and a host stored as a list are both refused. Both defaults
    // stay, both key names appear in the status line, and nothing is added to window.messages.
    void wrongKindIsReportedAndDefaultKept()
    {
        QSettings store;
        store.setValue("imcnt", "not a number");
        store.setValue("edHost", QStringList{"a", "b"});
        store.sync();
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        QCOMPARE(window.form.photoId(), qint64(20071011));
        QCOMPARE(child<QLineEdit>(window.form, "edHost")->text(), app::Settings::defaultHost());
        const QString status = window.form.statusText();
        QVERIFY2(status.contains("imcnt") && status.contains("edHost"), qPrintable(status));
        QVERIFY(window.messages.isEmpty());
    }

    // Untouched settings write neither folder key. Once a folder and Date order are chosen, both
    // are saved and read back.
    void folderAndOrderAreStoredOnlyOnceChosen()
    {
        app::Settings untouched;
        untouched.SaveToRegistry();
        QSettings store;
        QVERIFY(!store.contains("folder"));
        QVERIFY(!store.contains("folderOrder"));

        app::Settings saved;
        saved.folder = "/home/frame/Pictures";
        saved.folderOrder = frame::FolderOrder::Date;
        saved.SaveToRegistry();
        app::Settings loaded;
        QVERIFY(loaded.LoadFromRegistry().isEmpty());
        QCOMPARE(loaded.folder, "/home/frame/Pictures");
        QVERIFY(loaded.folderOrder == frame::FolderOrder::Date);
    }

    // An unknown folderOrder gives exactly one problem, which names the key; the folder is still
    // read and the order falls back to Shuffle.
    void unknownFolderOrderIsReportedAndShuffleKept()
    {
        QSettings store;
        store.setValue("folder", "/home/frame/Pictures");
        store.setValue("folderOrder", "sideways");
        store.sync();
        app::Settings loaded;
        const QStringList problems = loaded.LoadFromRegistry();
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.at(0).contains("folderOrder"), qPrintable(problems.at(0)));
        QCOMPARE(loaded.folder, "/home/frame/Pictures");
        QVERIFY(loaded.folderOrder == frame::FolderOrder::Shuffle);
    }

    // The environment variable takes the place of the built-in default host, and an empty value
    // gives frame::kFactoryHost. The earlier value is put back afterwards.
    void environmentOverridesDefaultHost()
    {
        const QByteArray saved = qgetenv(app::Settings::kDefaultHostVariable);
        qputenv(app::Settings::kDefaultHostVariable, "http://127.0.0.1:5555");
        QCOMPARE(app::Settings::defaultHost(), "http://127.0.0.1:5555");
        qputenv(app::Settings::kDefaultHostVariable, "");
        QCOMPARE(app::Settings::defaultHost(), frame::kFactoryHost);
        qputenv(app::Settings::kDefaultHostVariable, saved);
    }
};

} // namespace

// Runs every SettingsTest slot under QTest; a non-zero result means a failure.
int runSettingsTests(int argc, char **argv)
{
    SettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "settings_test.moc"
