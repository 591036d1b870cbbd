// SPDX-License-Identifier: GPL-3.0-or-later
#include "dark_style.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace app {
namespace {

// Every `setColor(role, colour)` call without a group sets that role in all colour groups. The
// Disabled-group loop below must therefore come after them; run earlier, the later calls would
// overwrite it.
QPalette darkPalette()
{
    const QColor text(235, 235, 235);
    const QColor disabledText(140, 140, 140);
    QPalette palette;
    // The shared background colour, so the window, browser page and status bar match.
    palette.setColor(QPalette::Window, kWindowColour);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(62, 62, 62));
    palette.setColor(QPalette::AlternateBase, QColor(72, 72, 72));
    palette.setColor(QPalette::ToolTipBase, QColor(48, 48, 48));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(76, 76, 76));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(110, 110, 110));
    palette.setColor(QPalette::Midlight, QColor(96, 96, 96));
    palette.setColor(QPalette::Mid, QColor(70, 70, 70));
    palette.setColor(QPalette::Dark, QColor(45, 45, 45));
    palette.setColor(QPalette::Shadow, QColor(20, 20, 20));
    palette.setColor(QPalette::Highlight, QColor(64, 128, 200));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(110, 170, 240));
    // Only the Disabled group's text roles are dimmed here, so greyed-out controls read as
    // unavailable while every other role keeps its enabled colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

} // namespace

void applyDarkStyle(QApplication &application)
{
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(darkPalette());
    QFont font(QStringLiteral("Tahoma"), 8);
    // Tahoma stays first. When it is not installed, Qt tries the next family in this list, at the
    // same 8 pt size.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    application.setFont(font);
}

} // namespace app
