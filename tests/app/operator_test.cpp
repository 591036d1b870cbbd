// SPDX-License-Identifier: GPL-3.0-or-later
// What an operator of a desktop tool expects of the window: the window in English or
// Russian, pictures dropped on it, Ctrl+O, pages that cannot raise dialogs, an
// unusable default address refused, damaged pictures reported and never sent.
#include "app/browser_host.h"
#include "app/language.h"
#include "app/settings.h"
#include "app_test_support.h"
#include "local_hosts.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace apptest {
namespace {

// Checks the window against an operator's expectations, each test on its own window, a browser
// host or a library function. Helpers read captions by object name and play a file manager's
// drag-enter followed by a drop. initTestCase() writes a good picture and a JPEG cut to half its
// bytes, and init() clears the settings. The damaged-picture run gets a pause after it ends so a
// late request would show in the emulator's log.
constexpr int kRunTimeoutMs = 60000;
using Outcome = app::TForm2::Outcome;

QString caption(const app::TForm2 &form, const char *name)
{
    // The text property serves both actions and widgets, so one helper reads every caption.
    return form.findChild<QObject *>(QLatin1String(name))->property("text").toString();
}

// Sends a drop of `file` onto the window, as a file manager does.
bool dropOn(app::TForm2 &form, const QString &file)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const QPoint where(form.width() / 2, form.height() / 2);
    QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    return drop.isAccepted();
}

class OperatorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_picture = writeStripedPicture(QStringLiteral("operator.png"), QSize(400, 300));
        // A JPEG cut off after half its bytes.
        const QByteArray whole = jpegPhoto(QSize(800, 600));
        QFile cut(QStringLiteral("cut-short.jpg"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Half the encoded bytes of an 800×600 photo: the file starts as a JPEG but ends early.
        cut.write(whole.left(whole.size() / 2));
    }
    void init() { QSettings().clear(); }

    // The language is English only for an en locale or PALIMAR_LANG=en; German and C fall back to
    // Russian, and the variable wins over the locale.
    void languageChoice_data()
    {
        QTest::addColumn<QString>("palimarLang");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("english");
        QTest::newRow("LANG=en_US.UTF-8") << "" << "en_US" << true;
        QTest::newRow("LANG=ru_RU.UTF-8") << "" << "ru_RU" << false;
        QTest::newRow("LANG=de_DE.UTF-8") << "" << "de_DE" << false;
        QTest::newRow("C locale") << "" << "C" << false;
        QTest::newRow("PALIMAR_LANG=en over ru") << "en" << "ru_RU" << true;
        QTest::newRow("PALIMAR_LANG=ru over en") << "ru" << "en_GB" << false;
    }
    void languageChoice()
    {
        QFETCH(QString, palimarLang);
        QFETCH(QString, locale);
        QFETCH(bool, english);
        // Decided from the two strings alone, without a window.
        QCOMPARE(app::chooseLanguage(palimarLang, locale) == app::Language::English, english);
    }

    void windowInEachLanguage_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("status");
        QTest::newRow("English") << true
                                 << QStringList{"Open from file", "Crop", "Without white", "Brief",
                                                "Browser", "Panel", "Erase the panel"}
                                 << "Opening the picture";
        QTest::newRow("Russian") << false
                                 << QStringList{"Открыть из файла", "Обрезать", "Без белого",
                                                "Кратко", "Браузер", "Панель", "Стереть панель"}
                                 << "Открываем картинку";
    }
    void windowInEachLanguage()
    {
        QFETCH(bool, english);
        QFETCH(QStringList, captions);
        QFETCH(QString, status);
        // The English catalogue is installed before the window is made, so its captions are built
        // in English; the Russian row installs none and still gets Russian captions.
        QTranslator translation;
        if (english) {
            QVERIFY(translation.load(QStringLiteral(":/i18n/palimar_en.qm")));
            QCoreApplication::installTranslator(&translation);
        }
        QuietWindow window;
        auto *tabs = child<QTabWidget>(window.form, "centreTabs");
        QCOMPARE((QStringList{caption(window.form, "N4"), caption(window.form, "cxCheckBox3"),
                              caption(window.form, "CheckBox1"), caption(window.form, "cxCBnotText"),
                              tabs->tabText(0), tabs->tabText(1), caption(window.form, "dxBarClear")}),
                 captions);
        // Even with the chooser returning nothing, N4Click leaves the opening status, which shows
        // the status text is translated too.
        window.form.setFileChooser([](QWidget *) { return QString(); });
        window.form.N4Click();
        QCOMPARE(window.form.statusText(), status);
        // Removed so later rows and tests run without the English catalogue.
        QCoreApplication::removeTranslator(&translation);
    }

    void droppedPictureIsConvertedLikeOpenFromFile()
    {
        QuietWindow window;
        child<QCheckBox>(window.form, "CheckBox2")->setChecked(false);
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        // A text file is refused at drag-enter, and nothing starts.
        QVERIFY(!dropOn(window.form, QStringLiteral("notes.txt")));
        QVERIFY(!window.form.conversionRunning());
        QVERIFY(dropOn(window.form, m_picture));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        // A drop counts as Entry::File, the same entry as Open from file, and it clears 60 s.
        QCOMPARE(finished.at(0).at(0).value<conversion::Entry>(), conversion::Entry::File);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QVERIFY(!child<QCheckBox>(window.form, "cxBar60s")->isChecked());
        // The drop converts to a full frame of kFrameBytes.
        QCOMPARE(window.form.frame().size(), conversion::kFrameBytes);
    }

    void ctrlOOpensTheDialogAndTheMenuShowsShortcuts()
    {
        QuietWindow window;
        auto *N4 = child<QAction>(window.form, "N4");
        QCOMPARE(N4->shortcut(), QKeySequence(QKeySequence::Open));
        // The action sits on the window itself, so Ctrl+O works while no menu is open.
        QVERIFY(window.form.actions().contains(N4));
        int asked = 0;
        window.form.setFileChooser([&asked](QWidget *) {
            ++asked;
            return QString();
        });
        window.form.show();
        // Shortcuts go to the active window, so the test waits for activation before the key
        // click.
        QVERIFY(QTest::qWaitForWindowActive(&window.form));
        QTest::keyClick(&window.form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(asked, 1);
        // Each listed menu item has a shortcut and shows it in context menus.
        for (const char *name : {"N4", "Action1", "Action2", "N2", "Action4"}) {
            auto *item = child<QAction>(window.form, name);
            QVERIFY2(!item->shortcut().isEmpty() && item->isShortcutVisibleInContextMenu(), name);
        }
    }

    void pageDialogsAreRefused()
    {
        app::BrowserHost host;
        host.resize(300, 200);
        host.show();
        QVERIFY(host.createBrowser());
        // The first page must load before JavaScript runs in it.
        QTRY_VERIFY_WITH_TIMEOUT(host.firstPageLoaded(), kRunTimeoutMs);
        // Shared ownership keeps the result slot alive whenever the callback runs.
        auto answer = std::make_shared<std::optional<QString>>();
        host.browser()->page()->runJavaScript(
            "alert('hello'); (confirm('sure?') ? 'yes' : 'no') + ',' + prompt('name?', 'x')",
            [answer](const QVariant &value) { *answer = value.toString(); });
        QTRY_VERIFY_WITH_TIMEOUT(answer->has_value(), kRunTimeoutMs);
        // confirm answered false and prompt null, so the script yields no,null; alert returned
        // without a dialog.
        QCOMPARE(answer->value(), "no,null");
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<QDialog *>(widget) && widget->isVisible()));
    }

    void unusableDefaultHostIsRefused_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("usable");
        // Only http and https values are usable; another scheme, no scheme or a file URL is
        // refused.
        QTest::newRow("http") << QByteArray("http://10.0.0.7") << true;
        QTest::newRow("https with port") << QByteArray("https://panel.local:8443") << true;
        QTest::newRow("ftp") << QByteArray("ftp://10.0.0.7") << false;
        QTest::newRow("no scheme") << QByteArray("10.0.0.7") << false;
        QTest::newRow("file") << QByteArray("file:///etc/passwd") << false;
    }
    void unusableDefaultHostIsRefused()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, usable);
        // The variable stays set while the settings are read and the window is built and shown,
        // then goes back to its saved value for the tests that follow.
        const QByteArray saved = qgetenv(app::Settings::kDefaultHostVariable);
        qputenv(app::Settings::kDefaultHostVariable, value);
        const QString host = app::Settings::defaultHost();
        const QString problem = app::Settings::defaultHostProblem();
        QuietWindow window;
        window.form.show();
        qputenv(app::Settings::kDefaultHostVariable, saved);
        // A refused value falls back to frame::kFactoryHost, and the problem names the value and
        // is shown with a failed outcome.
        QCOMPARE(host, usable ? QString::fromLatin1(value) : QString(frame::kFactoryHost));
        QCOMPARE(child<QLineEdit>(window.form, "edHost")->text(), host);
        QCOMPARE(problem.isEmpty(), usable);
        if (!usable) {
            QVERIFY(problem.contains(QString::fromLatin1(value)));
            QCOMPARE(window.form.statusText(), problem);
            QCOMPARE(window.form.outcome(), Outcome::Failed);
        }
    }

    // The picture loader reports data that ends early; the window shows that through
    // its one error path and sends nothing.
    void damagedPictureIsReportedAndNothingSent()
    {
        PanelEmulatorProcess panel;
        QVERIFY(!panel.base().isEmpty());
        QuietWindow window;
        child<QLineEdit>(window.form, "edHost")->setText(panel.base());
        window.form.setFileChooser([](QWidget *) { return QStringLiteral("cut-short.jpg"); });
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        QCOMPARE(finished.at(0).at(1).toBool(), false);
        QCOMPARE(window.form.outcome(), Outcome::Failed);
        // The failure names the file; after a 300 ms pause the emulator must still have logged no
        // request.
        QVERIFY2(window.form.statusText().contains("cut-short.jpg"), qPrintable(window.form.statusText()));
        QTest::qWait(300);
        QVERIFY(panel.requestLog().isEmpty());
    }

private:
    QString m_picture;
};

} // namespace

int runOperatorTests(int argc, char **argv)
{
    OperatorTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "operator_test.moc"
