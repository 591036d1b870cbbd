// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/frame_buffer.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

class QToolButton;

namespace app {

// The last frame as the panel will show it: painted from the frame's own bytes in the
// panel's display colours, turned the way the picture hangs (a landscape picture
// landscape), scaled smoothly to fit. "1:1" shows it pixel for pixel; the wheel zooms
// about the pointer and the left button drags a picture larger than the view.
class PanelView : public QWidget {
    Q_OBJECT
public:
    explicit PanelView(QWidget *parent = nullptr);

    // Paints `frame` (the frame buffer that is sent); `landscape` turns the upright
    // frame back a quarter turn anticlockwise.
    void showFrame(const conversion::FrameBuffer &frame, bool landscape);
    // The colour of each colour code; the panel's display colours until set.
    void setDisplayColours(const conversion::DisplayColours &colours);
    // The frame as shown, before scaling; null before the first frame.
    const QImage &picture() const { return m_picture; }

    // Pixel for pixel (true) or fitted to the view (false).
    void setActualSize(bool actualSize);
    double zoom() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void render();
    double fitZoom() const;
    void setZoom(double zoom, QPointF anchor);
    QPointF clampedOffset(QPointF offset) const;
    QRectF pictureRect() const;

    conversion::FrameBuffer m_frame;
    bool m_landscape = false;
    conversion::DisplayColours m_colours = colour::PanelDisplayColours;
    QImage m_picture;
    // Fitted to the view while no zoom of the operator's applies.
    bool m_fitted = true;
    double m_zoom = 1.0;
    QPointF m_offset; // top-left of the picture in the view, when larger than the view
    bool m_dragging = false;
    QPoint m_dragStart;
    QPointF m_offsetAtDragStart;
    QToolButton *m_actualSizeButton = nullptr;
};

} // namespace app
