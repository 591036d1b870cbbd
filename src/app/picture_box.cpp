// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace app {

PictureBox::PictureBox(bool centred, QWidget *parent) : QWidget(parent), m_centred(centred) {}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    // update() only schedules a repaint, so the new picture shows on the next paintEvent.
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    // For example, a 400x200 picture in a 300x300 box scales to 300x150; when centred, the origin
    // becomes (0, 75).
    QSize target = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    QPoint origin(0, 0);
    if (m_centred)
        origin = QPoint((width() - target.width()) / 2, (height() - target.height()) / 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(origin, target), m_picture);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release that ends inside the widget emits clicked, so pressing and
    // dragging off before letting go does not.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace app
