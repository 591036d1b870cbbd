// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/exif_orientation.h"

class QIODevice;

namespace intake {

// The orientation tag of a WebP file's Exif data: the EXIF chunk of an extended file
// (one whose first chunk is VP8X). The chunk list is walked from the file's start
// with every size checked against the file, a bounded number of chunks and Exif bytes
// read; a simple file, a damaged list or damaged Exif data reads as upright (1). The
// device is left where it was.
[[nodiscard]] ExifOrientation readWebpExifOrientation(QIODevice &device);

} // namespace intake
