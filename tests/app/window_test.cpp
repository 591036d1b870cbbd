// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/colour_combo_box.h"
#include "app/settings.h"
#include "app_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace apptest {
// Expected check state of a control in the controls table; None skips the check.
enum class Check { None, Checked, Unchecked };
} // namespace apptest
// Registers Check with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(apptest::Check)

namespace apptest {
namespace {

// What the operator can read off a control, whatever class serves for it.
QString captionOf(const QObject *object)
{
    // Each widget class keeps its visible text in a different place: the tool bar's title, the
    // edit's text, the log's contents, the combo's current item. Anything else falls back to a
    // text property, which reads as empty when the class has none.
    if (auto *bar = qobject_cast<const QToolBar *>(object))
        return bar->windowTitle();
    if (auto *edit = qobject_cast<const QLineEdit *>(object))
        return edit->text();
    if (auto *log = qobject_cast<const QPlainTextEdit *>(object))
        return log->toPlainText();
    if (auto *chooser = qobject_cast<const QComboBox *>(object))
        return chooser->currentText();
    // QProgressBar has a text property holding its percentage, so it is excluded here and given an
    // empty caption.
    if (qobject_cast<const QProgressBar *>(object))
        return {};
    return object->property("text").toString();
}

bool visibleIn(const QObject *object, const QWidget &window)
{
    // An action reports its own visible flag. Any other object is treated as a widget and asked
    // whether it would show inside the window, whether or not the window itself is shown.
    if (auto *action = qobject_cast<const QAction *>(object))
        return action->isVisible();
    return static_cast<const QWidget *>(object)->isVisibleTo(&window);
}

QString nameOf(const QToolBar &bar, QAction *action)
{
    // A widget added to the bar may have an action without a name; it is then named by the widget
    // the bar holds for it.
    if (!action->objectName().isEmpty())
        return action->objectName();
    return bar.widgetForAction(action)->objectName();
}

// Checks the window's layout and behaviour: each named control's caption, check state, visibility
// and enablement, the bar and menu order, shortcuts, timers, keys, progress and closing.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    // Each row's tag is an objectName; controls() looks the object up by that tag.
    void controls_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<Check>("check");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        // Visible and enabled default to true, so most rows give only the name, the caption and
        // the check state.
        const auto row = [](const char *name, const QString &caption, Check check,
                            bool visible = true, bool enabled = true) {
            QTest::newRow(name) << caption << check << visible << enabled;
        };
        // Containers, images and the progress bar have an empty caption.
        const QString none;
        // The bar, in its order.
        row("dxBarManager1Bar1", "Custom 1", Check::None);
        row("dxBarButton1", "Запуск", Check::None);
        // Two of the bar's separators are disabled; dxBarStatic3 stays enabled.
        row("dxBarStatic1", "|", Check::None, true, false);
        row("cxBar60s", "60 s", Check::Checked);
        row("cxChFloydSteinberg", "Floyd-Steinberg", Check::Unchecked);
        row("cxChDitheringRiemersma", "Dithering Riemersma", Check::Checked);
        row("cxCbBW", "ч/б", Check::Unchecked);
        row("cxChJ2000", "2000 журнал 0", Check::Unchecked);
        row("cxChJ2001", "2000 журнал 1", Check::Unchecked);
        row("dxBarStatic2", "|", Check::None, true, false);
        row("edHost", app::Settings::defaultHost(), Check::None);
        row("dxBarStatic3", "|", Check::None);
        row("dxBarClear", "Стереть панель", Check::None);
        row("ButUpl", "Загрузить кадр на панель", Check::None);
        row("dxBarButShow", "Показать загруженный кадр на панели", Check::None);
        // The right column and the centre.
        row("Panel2", none, Check::None);
        row("cxSplitter1", none, Check::None);
        row("Panel4", none, Check::None);
        row("Image1", none, Check::None);
        row("Panel7", none, Check::None);
        row("cxCheckBox3", "Обрезать", Check::Checked);
        row("cxColorComboBox1", "Белый", Check::None);
        row("CheckBox1", "Без белого", Check::Checked);
        row("cxProgressBar1", none, Check::None);
        // CheckBox2 and cxButton4 exist but are hidden in the window.
        row("CheckBox2", "Сразу загружать", Check::Checked, false);
        row("cxButton4", "Show Web", Check::None, false);
        row("cxSplitter3", none, Check::None);
        row("Panel3", none, Check::None);
        row("Image2", none, Check::None);
        row("cxSplitter2", none, Check::None);
        row("Image3", none, Check::None);
        row("cxPageControl1", none, Check::None);
        row("CEFWindowParent1", none, Check::None);
        row("cxSplitter4", none, Check::None);
        row("Panel5", none, Check::None);
        row("cxLog", none, Check::None);
        row("cxCBnotText", "Кратко", Check::Checked);
        row("dxStatusBar1", none, Check::None);
        // The source menu and the actions.
        row("N4", "Открыть из файла", Check::None);
        row("N3", none, Check::None);
        row("fotarin1", "pexels.com", Check::None);
        row("N2", "pexels.com - viev +50", Check::None);
        row("N1", none, Check::None);
        row("vistrel1", "randomstreetview.com", Check::None);
        row("Action1", "pexels.com - viev +", Check::None);
        row("Action2", "pexels.com - viev +10", Check::None);
        row("Action3", "pexels.com - viev +50", Check::None);
        row("Action4", "pexels.com - viev -", Check::None);
        row("Action5", "Action5", Check::None);
    }
    void controls()
    {
        QFETCH(QString, caption);
        QFETCH(Check, check);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        // findChild searches the whole tree, so a control is found whatever container holds it; if
        // none is found, the tag names the failing row.
        const QObject *control = window.form.findChild<QObject *>(QTest::currentDataTag());
        QVERIFY2(control, QTest::currentDataTag());
        QCOMPARE(captionOf(control), caption);
        // Only rows with a check state compare the checked property.
        if (check != Check::None)
            QCOMPARE(control->property("checked").toBool(), check == Check::Checked);
        QCOMPARE(visibleIn(control, window.form), visible);
        QCOMPARE(control->property("enabled").toBool(), enabled);
    }

    void window()
    {
        QuietWindow window;
        QCOMPARE(window.form.objectName(), "Form2");
        QCOMPARE(window.form.windowTitle(), "Palimar");
        QCOMPARE(window.form.size(), QSize(985, 563));
        QCOMPARE(child<QProgressBar>(window.form, "cxProgressBar1")->value(), 0);
        QCOMPARE(child<QLineEdit>(window.form, "edHost")->width(), 125);
        // The three device buttons must each have a tooltip equal to their text and an icon that
        // yields a 16 x 16 pixmap.
        for (const char *name : {"dxBarClear", "ButUpl", "dxBarButShow"}) {
            auto *button = child<QAction>(window.form, name);
            QCOMPARE(button->toolTip(), button->text());
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->icon().pixmap(16, 16).size(), QSize(16, 16));
        }
    }

    // The bar's order must match the order of the controls table, and the bar can be neither moved
    // nor floated.
    void barOrder()
    {
        QuietWindow window;
        auto *bar = child<QToolBar>(window.form, "dxBarManager1Bar1");
        QStringList names;
        for (QAction *action : bar->actions())
            names << nameOf(*bar, action);
        QCOMPARE(names, (QStringList{"dxBarButton1", "dxBarStatic1", "cxBar60s",
                                     "cxChFloydSteinberg", "cxChDitheringRiemersma", "cxCbBW",
                                     "cxChJ2000", "cxChJ2001", "dxBarStatic2", "edHost",
                                     "dxBarStatic3", "dxBarClear", "ButUpl", "dxBarButShow"}));
        QVERIFY(!bar->isMovable());
        QVERIFY(!bar->isFloatable());
    }

    // Separators are recorded as "-". N2 carries Action3's caption, and triggering it must trigger
    // Action3 exactly once.
    void menuOrder()
    {
        QuietWindow window;
        QStringList names;
        QStringList captions;
        for (QAction *item : child<QMenu>(window.form, "PopupMenu1")->actions()) {
            names << item->objectName();
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        QCOMPARE(names, (QStringList{"N4", "openFolder", "folderOrder", "N3", "fotarin1", "Action1",
                                     "Action2", "N2", "Action4", "N1", "vistrel1"}));
        QCOMPARE(captions, (QStringList{"Открыть из файла", "Открыть папку…", "Порядок папки", "-", "pexels.com",
                                        "pexels.com - viev +", "pexels.com - viev +10",
                                        "pexels.com - viev +50", "pexels.com - viev -", "-",
                                        "randomstreetview.com"}));
        QSignalSpy action3(child<QAction>(window.form, "Action3"), &QAction::triggered);
        child<QAction>(window.form, "N2")->trigger();
        QCOMPARE(action3.count(), 1);
    }

    void shortcuts()
    {
        QuietWindow window;
        // Action1 to Action5 must carry F1 to F5 in order; key is increased after each comparison,
        // which works because Qt's F-key codes are consecutive.
        int key = Qt::Key_F1;
        for (const char *name : {"Action1", "Action2", "Action3", "Action4", "Action5"})
            QCOMPARE(child<QAction>(window.form, name)->shortcut(), QKeySequence(key++));
    }

    // Checks the chooser's six colours in order and that it starts on white.
    void colourChooser()
    {
        QuietWindow window;
        auto *chooser = child<app::ColourComboBox>(window.form, "cxColorComboBox1");
        QList<QColor> colours;
        for (int i = 0; i < chooser->count(); ++i)
            colours << chooser->itemData(i).value<QColor>();
        // The panel's six inks.
        QCOMPARE(colours, (QList<QColor>{Qt::black, Qt::white, QColor(255, 243, 56), QColor(191, 0, 0),
                                         QColor(100, 64, 255), QColor(67, 138, 28)}));
        QCOMPARE(chooser->currentColour(), QColor(Qt::white));
    }

    // Interval in milliseconds and repeat mode for each named timer; none may be running before
    // any command.
    void timers_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("singleShot");
        QTest::newRow("TimerRun") << 120000 << false;
        QTest::newRow("TimUpdateRun") << 5000 << true;
        QTest::newRow("TimerRun2") << 60000 << true;
        QTest::newRow("Timer2") << 300 << false;
    }
    void timers()
    {
        QFETCH(int, interval);
        QFETCH(bool, singleShot);
        QuietWindow window;
        auto *timer = window.form.findChild<QTimer *>(QTest::currentDataTag());
        QVERIFY(timer);
        QCOMPARE(timer->interval(), interval);
        QCOMPARE(timer->isSingleShot(), singleShot);
        QVERIFY(!timer->isActive());
    }

    // With the cursor placed over the window, dxBarButton1 must open the popup menu with its
    // top-left corner at the pointer.
    void launchOpensTheMenuAtThePointer()
    {
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        const QPoint pointer = window.form.mapToGlobal(QPoint(300, 200));
        QCursor::setPos(pointer);
        child<QAction>(window.form, "dxBarButton1")->trigger();
        auto *menu = child<QMenu>(window.form, "PopupMenu1");
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), QCursor::pos());
        menu->hide();
    }

    // F5 must clear both diffusion options without emitting toggled. cxChJ2000 keeps the state it
    // was given, and cxCbBW stays enabled.
    void f5ClearsBothDiffusionOptionsQuietly()
    {
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&window.form));
        auto *floydSteinberg = child<QCheckBox>(window.form, "cxChFloydSteinberg");
        auto *riemersma = child<QCheckBox>(window.form, "cxChDitheringRiemersma");
        auto *ordered = child<QCheckBox>(window.form, "cxChJ2000");
        floydSteinberg->setChecked(true);
        ordered->setChecked(true);
        QSignalSpy changes(floydSteinberg, &QCheckBox::toggled);
        QSignalSpy riemersmaChanges(riemersma, &QCheckBox::toggled);
        // The key is sent to the log, so F5 must reach Action5 as a shortcut from outside the bar.
        QTest::keyClick(child<QPlainTextEdit>(window.form, "cxLog"), Qt::Key_F5);
        QVERIFY(!floydSteinberg->isChecked());
        QVERIFY(!riemersma->isChecked());
        QVERIFY(ordered->isChecked());
        QVERIFY(!child<QCheckBox>(window.form, "cxChJ2001")->isChecked());
        // No toggled signal means a slot connected to toggled does not run for this change.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(riemersmaChanges.count(), 0);
        QVERIFY(child<QCheckBox>(window.form, "cxCbBW")->isEnabled());
    }

    void escapeSetsTheStopRequestFromAnyControl_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("log") << "cxLog";
        QTest::newRow("address") << "edHost";
        QTest::newRow("window") << "Form2";
    }
    // Escape sets the stop request whether focus is in the log, the address field or the window
    // itself; an ordinary key such as A does not.
    void escapeSetsTheStopRequestFromAnyControl()
    {
        QFETCH(QString, focus);
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&window.form));
        // Form2 is the window's own name, and findChild searches only children, so the window is
        // taken directly.
        QWidget *target = focus == "Form2" ? &window.form
                                           : window.form.findChild<QWidget *>(focus);
        target->setFocus();
        QVERIFY(!window.form.stopRequested());
        QTest::keyClick(target, Qt::Key_A);
        QVERIFY(!window.form.stopRequested());
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(window.form.stopRequested());
    }

    // Below ~900 px the address and the device buttons went behind the bar's "»".
    void addressAndDeviceButtonsStayVisibleWhenNarrow()
    {
        QuietWindow window;
        window.form.resize(500, 400);
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        auto *bar = child<QToolBar>(window.form, "dxBarManager1Bar1");
        // At 500 px, the window must still be as wide as the bar's size hint, so no control is
        // pushed behind the bar's overflow button.
        QVERIFY(window.form.width() >= bar->sizeHint().width());
        auto *edHost = child<QLineEdit>(window.form, "edHost");
        QVERIFY(edHost->isVisible());
        // The address field's visible region must span its full width, so no part of it is
        // clipped.
        QCOMPARE(edHost->visibleRegion().boundingRect().width(), edHost->width());
        for (const char *name : {"dxBarClear", "ButUpl", "dxBarButShow"}) {
            QWidget *button = bar->widgetForAction(child<QAction>(window.form, name));
            // Each device button must have a widget on the bar, be visible, and show a non-empty
            // region.
            QVERIFY2(button && button->isVisible() && !button->visibleRegion().isEmpty(), name);
        }
    }

    // A second run must set the progress bar back to 0 at once, not continue from the value the
    // first run ended on.
    void progressStartsFromNothingOnEachRun()
    {
        QuietWindow window;
        const QString picture = writeStripedPicture(QStringLiteral("progress.png"), QSize(200, 150));
        // The chooser returns the generated picture, so N4Click opens it without a dialog.
        window.form.setFileChooser([picture](QWidget *) { return picture; });
        child<QCheckBox>(window.form, "CheckBox2")->setChecked(false);
        auto *progress = child<QProgressBar>(window.form, "cxProgressBar1");
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(progress->value(), 1591);
        window.form.N4Click();
        QCOMPARE(progress->value(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
    }

    // Closing takes two stages. The first close() is refused, saves once and hides the window;
    // after the browser is destroyed, the settings are saved again, and only then does the window
    // close and delete itself.
    void closingSavesTwiceAndClosesAfterTheBrowser()
    {
        auto *form = new app::TForm2;
        // WA_DeleteOnClose together with the QPointer lets the test see the window destroyed when
        // the deferred close completes.
        form->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<app::TForm2> alive(form);
        QStringList events;
        connect(form, &app::TForm2::settingsSaved, this, [&events] { events << "saved"; });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTRY_VERIFY_WITH_TIMEOUT(form->browser() != nullptr, 20000);
        connect(form->browser(), &QObject::destroyed, this, [&events] { events << "browser gone"; });
        connect(form, &QObject::destroyed, this, [&events] { events << "window closed"; });

        // The first close() returns false, yet the window is already hidden and still alive.
        QVERIFY(!form->close());
        QCOMPARE(events, QStringList{"saved"});
        QVERIFY(!form->isVisible());
        QVERIFY(alive);
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 20000);
        // Events arrive in this order: save, browser destroyed, second save, window destroyed.
        QCOMPARE(events, (QStringList{"saved", "browser gone", "saved", "window closed"}));
    }
};

} // namespace

// Runs every WindowTest slot under QTest; a non-zero result means a failure.
int runWindowTests(int argc, char **argv)
{
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "window_test.moc"
