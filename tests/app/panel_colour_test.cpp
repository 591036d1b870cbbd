// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel_colour_dialog.h"
#include "app_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

namespace apptest {
namespace {

class PanelColourTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, so clearing QSettings here means load() finds
    // nothing stored and no test depends on what an earlier one saved.
    void init() { QSettings().clear(); }

    void firstStartIsTheExactMode()
    {
        // With nothing stored, load() gives panel off, the "measured" palette and tone on, and
        // usable() turns that into the exact colour mode.
        const app::PanelColourChoice choice = app::PanelColourChoice::load();
        QVERIFY(!choice.panel);
        QCOMPARE(choice.palette, QStringLiteral("measured"));
        QVERIFY(choice.tone);
        QVERIFY(choice.usable().mode == conversion::ColourMode::Exact);
    }

    void dialogSavesWhatWasChosen()
    {
        app::PanelColourDialog dialog;
        // Index 1 of the mode and palette boxes stands for panel mode and the "nominal" palette,
        // as the checks after accept() show.
        dialog.findChild<QComboBox *>(QStringLiteral("cbColourMode"))->setCurrentIndex(1);
        dialog.findChild<QComboBox *>(QStringLiteral("cbPalette"))->setCurrentIndex(1);
        dialog.findChild<QCheckBox *>(QStringLiteral("cxTone"))->setChecked(false);
        // accept() is the step that stores the choice; cancelSavesNothing shows that reject()
        // stores nothing.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const app::PanelColourChoice stored = app::PanelColourChoice::load();
        QVERIFY(stored.panel);
        QCOMPARE(stored.palette, QStringLiteral("nominal"));
        QVERIFY(!stored.tone);
        const conversion::PanelColour colour = stored.usable();
        QVERIFY(colour.mode == conversion::ColourMode::Panel);
        QCOMPARE(QString::fromStdString(colour.palette.name), QStringLiteral("nominal"));
        QVERIFY(!colour.tone.automatic);

        // A second dialog reads the stored choice back into its boxes, so save and load
        // round-trip.
        app::PanelColourDialog reopened;
        QCOMPARE(reopened.findChild<QComboBox *>(QStringLiteral("cbColourMode"))->currentIndex(), 1);
        QCOMPARE(reopened.findChild<QComboBox *>(QStringLiteral("cbPalette"))->currentIndex(), 1);
    }

    void paletteFileGoneFallsBackToTheMeasuredInks()
    {
        app::PanelColourChoice choice;
        choice.panel = true;
        choice.palette = QStringLiteral("gone.json");
        // toPanelColour fails for a palette file that cannot be found, yet usable() still gives
        // panel mode with the measured palette and warns with the file name. ignoreMessage must
        // come before that call, or the warning counts as unexpected output.
        QVERIFY(!choice.toPanelColour().ok());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("gone.json")));
        const conversion::PanelColour colour = choice.usable();
        QVERIFY(colour.mode == conversion::ColourMode::Panel);
        QCOMPARE(QString::fromStdString(colour.palette.name), QStringLiteral("measured"));
    }

    void cancelSavesNothing()
    {
        app::PanelColourDialog dialog;
        dialog.findChild<QComboBox *>(QStringLiteral("cbColourMode"))->setCurrentIndex(1);
        dialog.reject();
        // After reject the settings are still the cleared ones, so panel is false.
        QVERIFY(!app::PanelColourChoice::load().panel);
    }
};

} // namespace

// Runs every slot of the test object with the given command-line arguments and returns QTest's
// result, which is non-zero when a test fails.
int runPanelColourTests(int argc, char **argv)
{
    PanelColourTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "panel_colour_test.moc"
