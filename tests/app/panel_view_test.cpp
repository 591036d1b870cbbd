// SPDX-License-Identifier: GPL-3.0-or-later
// The panel view: painted from the frame buffer that is sent, turned the way the
// picture hangs, zoomed and shown pixel for pixel; which tab the centre shows.
#include "app/image_bridge.h"
#include "app/panel_colour_dialog.h"
#include "app/panel_view.h"
#include "app_test_support.h"
#include "colour/ink_palette.h"
#include "local_hosts.h"

#include <QAction>
#include <QCheckBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTransform>
#include <QWheelEvent>

namespace apptest {
namespace {

// Upper bound on the wait for one whole conversion run.
constexpr int kRunTimeoutMs = 60000;

// Builds the picture the panel view should show: the frame rendered with the given display
// colours, turned by -90 degrees when landscape, then put in RGB32 so it compares equal to the
// view's picture whatever format each started in.
QImage expectedPanel(const conversion::FrameBuffer &data, bool landscape,
                     const conversion::DisplayColours &colours = colour::PanelDisplayColours)
{
    const QImage upright = app::toQImage(conversion::renderFrame(data, colours));
    return (landscape ? upright.transformed(QTransform().rotate(-90)) : upright)
        .convertToFormat(QImage::Format_RGB32);
}

class PanelViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The 800 x 600 file is the landscape picture and the 600 x 800 file the portrait one.
        // Both are written once and shared by every test.
        m_landscape = writeStripedPicture(QStringLiteral("panel-landscape.png"), QSize(800, 600));
        m_portrait = writeStripedPicture(QStringLiteral("panel-portrait.png"), QSize(600, 800));
    }

    void showsTheFrameThatIsSent_data()
    {
        // The test runs once for each orientation.
        QTest::addColumn<bool>("landscape");
        QTest::newRow("landscape") << true;
        QTest::newRow("portrait") << false;
    }
    void showsTheFrameThatIsSent()
    {
        QFETCH(bool, landscape);
        QuietWindow window;
        const QString file = landscape ? m_landscape : m_portrait;
        // Replacing the file chooser lets N4Click open the prepared picture without showing a
        // dialog.
        window.form.setFileChooser([file](QWidget *) { return file; });
        child<QCheckBox>(window.form, "CheckBox2")->setChecked(false); // nothing sent
        // Without diffusion every stripe keeps its one ink.
        child<QCheckBox>(window.form, "cxChDitheringRiemersma")->setChecked(false);
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        auto *tabs = child<QTabWidget>(window.form, "centreTabs");
        auto *view = child<app::PanelView>(window.form, "panelView");
        // Before any run the centre shows the browser tab, the first of the two tabs.
        QCOMPARE(tabs->currentWidget(), child<QWidget>(window.form, "CEFWindowParent1"));
        QCOMPARE(tabs->tabText(0), "Браузер");
        QCOMPARE(tabs->tabText(1), "Панель");

        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        // The conversion runs asynchronously. The spy counts conversionFinished, and QTRY spins
        // the event loop until one arrives or the time-out passes. After that the centre has
        // switched to the panel view.
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        QCOMPARE(tabs->currentWidget(), view);

        // The expected image is derived from the frame the form holds, so the check covers the
        // whole path from frame to rendering to turning to the view.
        const QImage expected = expectedPanel(window.form.frame(), landscape);
        QCOMPARE(view->picture().convertToFormat(QImage::Format_RGB32), expected);
        // The rendered frame is 1200 x 1600 upright, so turning it for landscape gives 1600 x
        // 1200.
        QCOMPARE(expected.size(), landscape ? QSize(1600, 1200) : QSize(1200, 1600));
        // Stripes run black to green from left to right, as in the picture.
        QCOMPARE(QColor(expected.pixel(5, expected.height() / 2)), QColor(0, 0, 0));
        QCOMPARE(QColor(expected.pixel(expected.width() - 5, expected.height() / 2)),
                 QColor(67, 138, 28));

        // Pixel for pixel, the view's own pixels are the frame's (below the 1:1 button).
        view->setActualSize(true);
        // At 1:1 the zoom is exactly 1.0. The grabbed view is then compared with the frame at the
        // same coordinates, which holds only if the picture is drawn from the view's top-left
        // corner.
        QCOMPARE(view->zoom(), 1.0);
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect below(0, 40, view->width(), view->height() - 40);
        QCOMPARE(shown.copy(below), expected.copy(below));

        view->setActualSize(false);
        // Leaving 1:1 fits the picture to the view again. For this window that fitted zoom is
        // below 1.
        QVERIFY(view->zoom() < 1.0);
    }

    void wheelZoomsAndColoursComeFromOnePlace()
    {
        app::PanelView view;
        view.resize(300, 400);
        // Every byte of this frame is 0x00, so after the colours change pixel (0, 0) shows
        // colours[0].
        conversion::FrameBuffer frame(conversion::kFrameBytes, 0x00);
        view.showFrame(frame, false);
        // showFrame fits the frame to the 300 x 400 view. That fitted zoom is the base the wheel
        // step multiplies.
        const double fitted = view.zoom();
        // An angle delta of 120 upward is one wheel notch, and the view turns it into one zoom
        // step of 1.25 times, centred on the pointer at 150, 200.
        QWheelEvent wheel(QPointF(150, 200), view.mapToGlobal(QPointF(150, 200)), {}, {0, 120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        QCOMPARE(view.zoom(), fitted * 1.25);

        conversion::DisplayColours colours = colour::PanelDisplayColours;
        colours[0] = {10, 20, 30};
        // setDisplayColours renders the current frame again at once, so picture() reflects the new
        // colours without another showFrame.
        view.setDisplayColours(colours);
        QCOMPARE(QColor(view.picture().pixel(0, 0)), QColor(10, 20, 30));
    }

    // In the panel colour mode the view shows the frame in the chosen palette's inks.
    void panelModeShowsTheInks()
    {
        QSettings().clear();
        app::PanelColourChoice choice;
        choice.panel = true;
        choice.palette = QStringLiteral("measured");
        // The choice is saved before the window is built and the run starts, so the conversion
        // uses panel mode with the measured palette.
        choice.save();
        QuietWindow window;
        window.form.setFileChooser([this](QWidget *) { return m_landscape; });
        child<QCheckBox>(window.form, "CheckBox2")->setChecked(false); // nothing sent
        QSignalSpy finished(&window.form, &app::TForm2::conversionFinished);
        window.form.N4Click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
        // The settings are cleared again so the stored panel mode does not reach later tests, as
        // this class has no init that clears them.
        QSettings().clear();

        auto *view = child<app::PanelView>(window.form, "panelView");
        // codeColours gives the measured palette's colour for each colour code. The view must draw
        // with these and not with PanelDisplayColours.
        const conversion::DisplayColours inks = colour::measuredInks().codeColours();
        QCOMPARE(view->picture().convertToFormat(QImage::Format_RGB32),
                 expectedPanel(window.form.frame(), true, inks));
        // This gives the comparison above its meaning: if code 0 had the same red in both tables,
        // the check could pass with the default colours.
        QVERIFY(inks[0].red != colour::PanelDisplayColours[0].red);
    }

    void aWebSourceShowsTheBrowser()
    {
        LocalPhotoHost host;
        QVERIFY(host.listening());
        QuietWindow window;
        auto *tabs = child<QTabWidget>(window.form, "centreTabs");
        // The panel tab is made current first, so triggering Action1 has to bring the browser tab
        // back.
        tabs->setCurrentIndex(1);
        child<QAction>(window.form, "Action1")->trigger();
        QCOMPARE(tabs->currentWidget(), child<QWidget>(window.form, "CEFWindowParent1"));
    }

private:
    // Paths of the striped pictures written in initTestCase and used by several tests.
    QString m_landscape;
    QString m_portrait;
};

} // namespace

// Runs every slot of the test object and returns QTest's result.
int runPanelViewTests(int argc, char **argv)
{
    PanelViewTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "panel_view_test.moc"
