// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace intake {

// How a picture file is decoded, chosen by its extension alone.
enum class ExtensionRule {
    Bitmap,    // "bmp": Windows bitmap only
    Jpeg,      // "jpg", "jpeg": JPEG only
    ByContent, // "png", "gif", "tif", "tiff", "svg", "webp": whatever sniffContent finds
    Heif,      // "heic", "heif", "avif": HEIF only (HEVC or AV1 pictures)
    Icon,      // "ico": Windows icon
    Metafile,  // "emf", "wmf": known, but never turned into a raster
    Unknown,   // anything else, or no extension
};

// `extension` without its dot; letter case does not matter.
[[nodiscard]] ExtensionRule ruleForExtension(const QString &extension);

// The formats a file read by content may hold.
enum class ContentFormat { Bitmap, Gif, Jpeg, Png, Tiff, WebP, Svg, Unrecognised };

// Looks at the first bytes of a file: the signatures of BMP, GIF, JPEG, PNG, TIFF and
// WebP (a RIFF container of form "WEBP"),
// or an XML text whose first element is an <svg> drawing.
[[nodiscard]] ContentFormat sniffContent(QByteArrayView bytes);

} // namespace intake
