// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview_geometry.h"

#include <algorithm>
#include <cmath>

namespace intake {
namespace {

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0 (floor -1 is odd, so
// one is added).
int roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5)
        return static_cast<int>(floor) + 1;
    if (fraction < 0.5)
        return static_cast<int>(floor);
    const int lower = static_cast<int>(floor);
    // For a negative odd lower, % gives -1, which is why the test compares with 0.
    return lower % 2 == 0 ? lower : lower + 1;
}

int clampZoomedEdge(int edge, int preview, int panel)
{
    // min first, then max: with edge 50, preview 300 and panel 200, min gives -100 and max raises
    // it to 0.
    return std::max(0, std::min(edge, panel - preview));
}

int dragEdge(int startEdge, int travel, int current, int preview, int panel)
{
    // On an axis where the preview fits, a drag leaves it as it is.
    if (panel >= preview)
        return current;
    // E.g. preview 300, panel 200, corner -20 at the press, travel -150: -170 is clamped up to
    // -100.
    return std::max(panel - preview, std::min(0, startEdge + travel));
}

} // namespace

double clampScale(double scale)
{
    return std::clamp(scale, kMinScale, kMaxScale);
}

QSize scaledPreviewSize(QSize picture, double scale)
{
    return {roundHalfEven(picture.width() * scale), roundHalfEven(picture.height() * scale)};
}

QPoint clampAfterZoom(QPoint topLeft, QSize preview, QSize panel)
{
    return {clampZoomedEdge(topLeft.x(), preview.width(), panel.width()),
            clampZoomedEdge(topLeft.y(), preview.height(), panel.height())};
}

QPoint dragPosition(QPoint startTopLeft, QPoint pointerTravel, QPoint current, QSize preview,
                    QSize panel)
{
    return {dragEdge(startTopLeft.x(), pointerTravel.x(), current.x(), preview.width(),
                     panel.width()),
            dragEdge(startTopLeft.y(), pointerTravel.y(), current.y(), preview.height(),
                     panel.height())};
}

} // namespace intake
