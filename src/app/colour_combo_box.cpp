// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour_combo_box.h"

#include <QPainter>
#include <QPixmap>

namespace app {
namespace {

QIcon swatch(QColor colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(QColor(160, 160, 160));
    // With a one-pixel pen, a rectangle of 11 by 11 from the origin covers pixels 0 to 11, so the
    // grey border lines the pixmap's outer edge.
    painter.drawRect(0, 0, 11, 11);
    return QIcon(pixmap);
}

} // namespace

ColourComboBox::ColourComboBox(QWidget *parent) : QComboBox(parent) {}

void ColourComboBox::addColour(const QString &name, QColor colour)
{
    // The colour goes in as item data, which findData and currentData read back.
    addItem(swatch(colour), name, colour);
}

void ColourComboBox::setCurrentColour(QColor colour)
{
    // findData returns -1 when no item holds this colour.
    const int index = findData(colour);
    if (index >= 0)
        setCurrentIndex(index);
}

QColor ColourComboBox::currentColour() const
{
    return currentData().value<QColor>();
}

colour::Rgb ColourComboBox::currentRgb() const
{
    const QColor colour = currentColour();
    // Each QColor channel lies in 0 to 255, so the casts lose nothing.
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

} // namespace app
