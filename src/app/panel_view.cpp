// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel_view.h"

#include "dark_style.h"
#include "image_bridge.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Zoom stays between 5% and 1600% of the picture's pixel size, for both the wheel and setZoom().
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 16.0;
// One notch of the wheel (120 units) zooms by this factor.
constexpr double kWheelStep = 1.25;

} // namespace

PanelView::PanelView(QWidget *parent) : QWidget(parent)
{
    // The 1:1 button is a child placed in the top-right corner by resizeEvent().
    setMinimumSize(120, 90);
    m_actualSizeButton = new QToolButton(this);
    m_actualSizeButton->setObjectName(QStringLiteral("panelActualSize"));
    m_actualSizeButton->setText(QStringLiteral("1:1"));
    m_actualSizeButton->setCheckable(true);
    m_actualSizeButton->setToolTip(tr("Пиксель в пиксель или по размеру окна"));
    connect(m_actualSizeButton, &QToolButton::toggled, this, &PanelView::setActualSize);
}

void PanelView::showFrame(const conversion::FrameBuffer &frame, bool landscape)
{
    m_frame = frame;
    m_landscape = landscape;
    render();
}

void PanelView::setDisplayColours(const conversion::DisplayColours &colours)
{
    m_colours = colours;
    // Without a frame there is nothing to repaint; the colours apply to the next showFrame().
    if (!m_frame.empty())
        render();
}

void PanelView::render()
{
    QImage upright = toQImage(conversion::renderFrame(m_frame, m_colours));
    // The pipeline turned a landscape canvas a quarter turn clockwise.
    m_picture = m_landscape ? upright.transformed(QTransform().rotate(-90)) : std::move(upright);
    // A new picture may have another size, so the stored offset is clamped again to the view.
    m_offset = clampedOffset(m_offset);
    update();
}

double PanelView::fitZoom() const
{
    if (m_picture.isNull())
        return 1.0;
    // The smaller ratio fits the whole picture: for a 600×400 view and an 800×480 picture,
    // min(0.75, 0.83) gives 0.75.
    return std::min(double(width()) / m_picture.width(), double(height()) / m_picture.height());
}

double PanelView::zoom() const
{
    // While fitted, the zoom follows the view's size at every call instead of being stored.
    return m_fitted ? fitZoom() : m_zoom;
}

void PanelView::setActualSize(bool actualSize)
{
    // Blocking the button's signals stops its toggled signal from calling this method again.
    const QSignalBlocker quiet(m_actualSizeButton);
    m_actualSizeButton->setChecked(actualSize);
    m_fitted = !actualSize;
    m_zoom = 1.0;
    // Clamping the origin either centres the picture or puts its top-left at the view's corner.
    m_offset = clampedOffset(QPointF());
    update();
}

void PanelView::setZoom(double zoom, QPointF anchor)
{
    const double before = this->zoom();
    const QPointF pictureRect = this->pictureRect().topLeft();
    // The picture point under the anchor, at the old zoom, is kept under the anchor: at zoom 1
    // with top-left (0,0), anchor (100,50) is point (100,50); at zoom 2 the offset becomes
    // (-100,-50), and 2×(100,50) plus that offset is (100,50) again.
    const QPointF pointOnPicture = (anchor - pictureRect) / before;
    m_fitted = false;
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    m_actualSizeButton->blockSignals(true);
    // The button shows checked only at exactly 1.0; signals are blocked so that its toggling does
    // not reset the zoom through setActualSize().
    m_actualSizeButton->setChecked(m_zoom == 1.0);
    m_actualSizeButton->blockSignals(false);
    // m_fitted and m_zoom are set first, so clampedOffset() measures the picture at the new zoom.
    m_offset = clampedOffset(anchor - pointOnPicture * m_zoom);
    update();
}

// A picture larger than the view covers it on that axis; a smaller one is centred.
QPointF PanelView::clampedOffset(QPointF offset) const
{
    const QSizeF shown = QSizeF(m_picture.size()) * zoom();
    const auto axis = [](double value, double shownLength, double viewLength) {
        // Example: a 300-pixel picture in a 400-pixel view sits at 50; a 600-pixel one may move
        // only between -200 and 0, so no gap opens at either side.
        if (shownLength <= viewLength)
            return (viewLength - shownLength) / 2;
        return std::clamp(value, viewLength - shownLength, 0.0);
    };
    return {axis(offset.x(), shown.width(), width()), axis(offset.y(), shown.height(), height())};
}

QRectF PanelView::pictureRect() const
{
    // A fitted picture ignores the stored offset and is always centred.
    const QPointF topLeft = m_fitted ? clampedOffset({}) : m_offset;
    return {topLeft, QSizeF(m_picture.size()) * zoom()};
}

void PanelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kWindowColour.darker(130));
    if (m_picture.isNull())
        return;
    // Smooth when reduced; enlarged, each panel pixel stays a sharp square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom() < 1.0);
    painter.drawImage(pictureRect(), m_picture);
}

void PanelView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button sits 4 pixels from the top and right edges and moves with each resize.
    m_actualSizeButton->move(width() - m_actualSizeButton->width() - 4, 4);
    // A resized view changes the allowed range, so the offset is clamped again.
    m_offset = clampedOffset(m_offset);
}

void PanelView::wheelEvent(QWheelEvent *event)
{
    if (m_picture.isNull())
        return;
    // Only vertical wheel movement counts; two notches up zoom by 1.25² ≈ 1.56, and negative
    // notches zoom out. Without a picture, the event is left unaccepted.
    const double notches = event->angleDelta().y() / 120.0;
    setZoom(zoom() * std::pow(kWheelStep, notches), event->position());
    event->accept();
}

void PanelView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragStart = event->position().toPoint();
    // The drag starts from where the picture is shown now, which also covers a fitted picture.
    m_offsetAtDragStart = pictureRect().topLeft();
    setCursor(Qt::ClosedHandCursor);
}

void PanelView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    if (m_fitted) {
        // The fitted zoom is frozen into m_zoom, so dragging keeps the current scale instead of
        // following later resizes.
        m_zoom = fitZoom();
        m_fitted = false;
    }
    // The offset is the start position plus the pointer's movement, clamped; on an axis where the
    // picture is smaller than the view, it stays centred.
    m_offset = clampedOffset(m_offsetAtDragStart + (event->position().toPoint() - m_dragStart));
    update();
}

void PanelView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    unsetCursor();
}

} // namespace app
