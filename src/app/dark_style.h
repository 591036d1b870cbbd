// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

class QApplication;

namespace app {

// The window's background, also the browser page's and the status bar's.
inline const QColor kWindowColour(88, 88, 88);
// The status line's text colour.
inline const QColor kCreamColour(255, 251, 240);

// Dark Fusion look and the window font: Tahoma 8 pt, or the closest font we have.
void applyDarkStyle(QApplication &application);

} // namespace app
