// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/pixel_view.h"
#include "intake/panel_picture.h"

#include <QByteArrayView>

namespace intake {

// The orientation tag of a camera's Exif block (1 to 8): how the stored rows must be
// turned or mirrored to show the scene upright. Phones store a portrait photo as a
// landscape one and set 6 or 8.
struct ExifOrientation {
    int value = 1;

    // Stored column x becomes shown row x (5 to 8: width and height trade places) ...
    bool transposes() const { return value >= 5 && value <= 8; }
    // ... and then the shown picture is mirrored left to right and/or top to bottom.
    bool mirrorsColumns() const { return value == 2 || value == 3 || value == 6 || value == 7; }
    bool mirrorsRows() const { return value == 3 || value == 4 || value == 7 || value == 8; }
};

// Reads the orientation from the body of a JPEG APP1 segment ("Exif\0\0", then a TIFF
// header in either byte order and its first directory). Anything missing, cut short,
// out of range or not Exif at all reads as 1: a damaged tag never stops a photo loading.
[[nodiscard]] ExifOrientation readExifOrientation(QByteArrayView app1);

// The same from Exif data as a PNG eXIf chunk or a WebP EXIF chunk holds it: the TIFF
// header first (some writers put "Exif\0\0" before it, which is passed over).
[[nodiscard]] ExifOrientation readTiffExifOrientation(QByteArrayView exif);

// The placement in stored rows and columns that, once `orientation` is applied to its
// canvas, gives `shown` exactly.
[[nodiscard]] Placement storedPlacement(const Placement &shown, ExifOrientation orientation);

// `stored` turned and mirrored as `orientation` says.
[[nodiscard]] colour::Image applyOrientation(const colour::Image &stored, ExifOrientation orientation);

} // namespace intake
