// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QSize>

namespace intake {

// Zoom limits of the preview; every zoom step clamps into [kMinScale, kMaxScale].
inline constexpr double kMinScale = 0.1;
inline constexpr double kMaxScale = 10.0;
// One click on the left half zooms out by this factor, one on the right half in.
inline constexpr double kZoomOutFactor = 0.8;
inline constexpr double kZoomInFactor = 1.2;

// `SetScale`'s clamp.
[[nodiscard]] double clampScale(double scale);

// The preview's size for a picture at `scale`: each side rounded to the nearest
// integer, an exact half to the even neighbour (0 x 0 for an empty picture).
[[nodiscard]] QSize scaledPreviewSize(QSize picture, double scale);

// Where a zoom step leaves the preview's top-left corner inside a panel of `panel`
// size: on each axis the larger of 0 and the smaller of the old edge and
// panel - preview. A preview larger than the panel therefore goes to edge 0.
[[nodiscard]] QPoint clampAfterZoom(QPoint topLeft, QSize preview, QSize panel);

// The preview's top-left corner while dragged: the corner at the press moved by the
// pointer's travel since the press, on each axis only where the preview is larger
// than the panel, and kept between panel - preview and 0 there, so the preview
// always covers the panel on that axis. On an axis where it fits, `current` stays.
[[nodiscard]] QPoint dragPosition(QPoint startTopLeft, QPoint pointerTravel, QPoint current,
                                  QSize preview, QSize panel);

} // namespace intake
