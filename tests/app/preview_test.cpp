// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/picture_box.h"
#include "app_test_support.h"
#include "intake/preview_geometry.h"
#include "intake/snapshot_trim.h"

#include <QTest>

namespace apptest {
namespace {

class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void scaledSize_data()
    {
        // The columns are: the picture size, the scale, and the expected preview size.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("expected");
        // 1200 × 0.8 = 960 and 1600 × 0.8 = 1280.
        QTest::newRow("frame zoomed out once") << QSize(1200, 1600) << 0.8 << QSize(960, 1280);
        // 5 × 0.5 = 2.5 becomes 2, and 1 × 0.5 = 0.5 becomes 0: a half rounds to the even
        // neighbour.
        QTest::newRow("half to even, down") << QSize(5, 1) << 0.5 << QSize(2, 0);
        // 3 × 0.5 = 1.5 becomes 2, and 7 × 0.5 = 3.5 becomes 4.
        QTest::newRow("half to even, up") << QSize(3, 7) << 0.5 << QSize(2, 4);
        // An empty picture stays empty at any scale.
        QTest::newRow("no picture") << QSize(0, 0) << 1.2 << QSize(0, 0);
        // At scale 10, the top scale the window allows, 1200 x 1600 becomes 12000 x 16000.
        QTest::newRow("ceiling") << QSize(1200, 1600) << 10.0 << QSize(12000, 16000);
    }
    void scaledSize()
    {
        QFETCH(QSize, picture);
        QFETCH(double, scale);
        QFETCH(QSize, expected);
        QCOMPARE(intake::scaledPreviewSize(picture, scale), expected);
    }

    void clampAfterZoom_data()
    {
        // The columns are: the top-left corner after a zoom, the preview size, and the corner
        // after clamping.
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QPoint>("expected");
        // Panel 185 x 256 throughout.
        QTest::newRow("larger preview goes to 0") << QPoint(-50, -70) << QSize(960, 1280)
                                                  << QPoint(0, 0);
        // A preview smaller than the panel that already fits inside keeps its place.
        QTest::newRow("small preview stays") << QPoint(10, 20) << QSize(100, 100) << QPoint(10, 20);
        // 150 + 100 = 250 passes 185, so x becomes 185 - 100 = 85. 200 + 100 = 300 passes 256, so
        // y becomes 256 - 100 = 156.
        QTest::newRow("small preview pulled in") << QPoint(150, 200) << QSize(100, 100)
                                                 << QPoint(85, 156);
        // A corner above or left of the panel is moved to 0.
        QTest::newRow("negative edge raised") << QPoint(-5, -5) << QSize(10, 10) << QPoint(0, 0);
    }
    void clampAfterZoom()
    {
        QFETCH(QPoint, topLeft);
        QFETCH(QSize, preview);
        QFETCH(QPoint, expected);
        QCOMPARE(intake::clampAfterZoom(topLeft, preview, QSize(185, 256)), expected);
    }

    void drag_data()
    {
        // The columns are: the preview size, the pointer travel, and the resulting top-left
        // corner.
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<QPoint>("expected");
        // Panel 185 x 256, drag starting at the top-left corner 0, 0.
        QTest::newRow("wide and tall follows") << QSize(400, 500) << QPoint(-30, -40)
                                               << QPoint(-30, -40);
        // Positive travel would open a gap at the left and top, so both coordinates stay at 0.
        QTest::newRow("no gap at the left or top") << QSize(400, 500) << QPoint(25, 25)
                                                   << QPoint(0, 0);
        // The corner cannot go past the panel size minus the preview size, here -215, -244.
        QTest::newRow("no gap at the right or bottom") << QSize(400, 500) << QPoint(-1000, -1000)
                                                       << QPoint(185 - 400, 256 - 500);
        // A preview exactly as wide as the panel has no room to move sideways, so only y follows
        // the pointer.
        QTest::newRow("narrow does not move sideways") << QSize(185, 500) << QPoint(-30, -40)
                                                       << QPoint(0, -40);
        // A preview smaller than the panel on both axes does not move.
        QTest::newRow("small does not move") << QSize(100, 100) << QPoint(-30, 40) << QPoint(0, 0);
    }
    void drag()
    {
        QFETCH(QSize, preview);
        QFETCH(QPoint, travel);
        QFETCH(QPoint, expected);
        // Both the start corner and the other point are 0, 0, with the panel at 185 x 256.
        QCOMPARE(intake::dragPosition(QPoint(0, 0), travel, QPoint(0, 0), preview, QSize(185, 256)),
                 expected);
    }

    void zoomClicksOnTheWindow()
    {
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        auto *Image1 = child<app::PictureBox>(window.form, "Image1");
        auto *Image2 = child<app::PictureBox>(window.form, "Image2");
        auto *Image3 = child<app::PictureBox>(window.form, "Image3");

        // With no picture a zoom step leaves the preview the size of its panel, and a
        // picture loaded then is drawn in it until the next step.
        const QSize panel = child<QWidget>(window.form, "Panel4")->size();
        // Image3 zooms in and Image2 zooms out; Image1 is the preview inside Panel4.
        QTest::mouseClick(Image3, Qt::LeftButton);
        QCOMPARE(Image1->size(), panel);
        QImage frame(1200, 1600, QImage::Format_RGB32);
        frame.fill(Qt::red);
        // A newly shown picture does not resize the preview until the next zoom step.
        window.form.showInPreview(frame);
        QCOMPARE(Image1->size(), panel);

        window.form.SetScale(1.0);
        // From 1.0, one zoom-out step gives 0.8, so 1200 x 1600 becomes 960 x 1280, placed at 0,
        // 0.
        QTest::mouseClick(Image2, Qt::LeftButton);
        QCOMPARE(Image1->size(), QSize(960, 1280));
        QCOMPARE(Image1->pos(), QPoint(0, 0));

        window.form.SetScale(1.0);
        for (int i = 0; i < 10; ++i)
            window.form.Image2Click();
        // 0.8 to the 10th power is about 0.107, still above 0.1. The eleventh step would give
        // about 0.086 and is held at 0.1, and so is any step after it.
        QVERIFY(window.form.scale() > 0.1);
        window.form.Image2Click();
        QCOMPARE(window.form.scale(), 0.1);
        window.form.Image2Click();
        QCOMPARE(window.form.scale(), 0.1);

        window.form.SetScale(1.0);
        for (int i = 0; i < 12; ++i)
            window.form.Image3Click();
        // Twelve zoom-in steps stay under 10. The thirteenth is held at exactly 10, and so is any
        // step after it.
        QVERIFY(window.form.scale() < 10.0);
        window.form.Image3Click();
        QCOMPARE(window.form.scale(), 10.0);
        window.form.Image3Click();
        QCOMPARE(window.form.scale(), 10.0);
    }

    void dragOnTheWindow()
    {
        QuietWindow window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        auto *Image1 = child<app::PictureBox>(window.form, "Image1");
        auto *Panel4 = child<QWidget>(window.form, "Panel4");
        QImage frame(1200, 1600, QImage::Format_RGB32);
        frame.fill(Qt::blue);
        window.form.showInPreview(frame);
        window.form.SetScale(0.8); // 960 x 1280, far larger than Panel4

        // The travel is measured in screen coordinates from the press point.
        const QPoint press(50, 50);
        const QPoint start = Image1->mapToGlobal(press);
        const auto moveBy = [Image1, start](QPoint travel) {
            // Each target is mapped back through Image1's current position, so moves land at the
            // right screen point even though the preview itself moves.
            QTest::mouseMove(Image1, Image1->mapFromGlobal(start + travel));
        };
        // Right and middle buttons neither start nor end a drag.
        QTest::mousePress(Image1, Qt::RightButton, {}, press);
        // After a right-button press the preview stays put.
        moveBy(QPoint(-30, -30));
        QCOMPARE(Image1->pos(), QPoint(0, 0));

        // Only a left press starts a drag.
        QTest::mousePress(Image1, Qt::LeftButton, {}, press);
        moveBy(QPoint(-30, -40));
        QCOMPARE(Image1->pos(), QPoint(-30, -40));
        QTest::mouseRelease(Image1, Qt::MiddleButton, {}, Image1->mapFromGlobal(start));
        // The travel is counted in a fixed frame, so the preview follows the pointer.
        moveBy(QPoint(-45, -60));
        QCOMPARE(Image1->pos(), QPoint(-45, -60));
        // Travel far right and down is held at 0, 0.
        moveBy(QPoint(5000, 5000));
        QCOMPARE(Image1->pos(), QPoint(0, 0));
        moveBy(QPoint(-5000, -5000));
        // Travel far left and up is held at the panel size minus 960 x 1280.
        QCOMPARE(Image1->pos(), QPoint(Panel4->width() - 960, Panel4->height() - 1280));
        // The left release ends the drag, so a later move leaves the position unchanged.
        QTest::mouseRelease(Image1, Qt::LeftButton, {}, Image1->mapFromGlobal(start));
        const QPoint released = Image1->pos();
        moveBy(QPoint(0, 0));
        QCOMPARE(Image1->pos(), released);
    }

    void trimSnapshot()
    {
        QImage snapshot(793, 473, QImage::Format_RGB32);
        // Each pixel records its own coordinates: red is x % 256, green is y % 256, and blue holds
        // x / 256 and y / 256. So every pixel of the 793 x 473 picture is distinct and names its
        // source position.
        for (int y = 0; y < snapshot.height(); ++y)
            for (int x = 0; x < snapshot.width(); ++x)
                snapshot.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
        const QImage original = snapshot;
        QVERIFY(intake::TrimSnapshot(snapshot).ok());
        // The four corners show that 50 columns are cut from each side, 80 rows from the top and
        // 20 from the bottom: 793 - 100 = 693, and 473 - 100 = 373.
        QCOMPARE(snapshot.size(), QSize(693, 373));
        QCOMPARE(snapshot.pixel(0, 0), original.pixel(50, 80));
        QCOMPARE(snapshot.pixel(692, 0), original.pixel(742, 80));
        QCOMPARE(snapshot.pixel(0, 372), original.pixel(50, 452));
        QCOMPARE(snapshot.pixel(692, 372), original.pixel(742, 452));
    }

    void trimRefusesTooSmall_data()
    {
        // Snapshots 100 wide, 100 high, or empty are too small to trim.
        QTest::addColumn<QSize>("size");
        QTest::newRow("100 wide") << QSize(100, 500);
        QTest::newRow("100 high") << QSize(500, 100);
        QTest::newRow("empty") << QSize(0, 0);
    }
    void trimRefusesTooSmall()
    {
        QFETCH(QSize, size);
        QImage snapshot(size, QImage::Format_RGB32);
        QVERIFY(!intake::TrimSnapshot(snapshot).ok());
        // A refused trim leaves the snapshot's size unchanged.
        QCOMPARE(snapshot.size(), size);
    }
};

} // namespace

int runPreviewTests(int argc, char **argv)
{
    // Runs every slot of the test object and returns QTest's result.
    PreviewTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace apptest

#include "preview_test.moc"
