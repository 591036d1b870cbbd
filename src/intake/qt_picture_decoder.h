// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QByteArray>
#include <QImage>

#include <string>

namespace intake {

// Whether a picture of this size stays within the memory ceiling Qt's decoders keep
// (QImageReader::allocationLimit, 256 MB of 32-bit pixels unless changed). Decoders
// of our own keep it too, so that a small damaged file that claims a huge size cannot
// keep the caller busy for long.
[[nodiscard]] bool fitsAllocationLimit(int width, int height);

[[nodiscard]] conversion::Error pictureTooLarge(int width, int height);

// Decodes a whole picture with the Qt image plugin for `format` ("bmp", "gif", "png",
// "tiff", "ico") and nothing else: bytes in another format fail with `invalidText`.
// Takes the first frame or page; orientation tags are not applied.
[[nodiscard]] conversion::Result<QImage> decodeWithQt(const QByteArray &bytes, const char *format,
                                                      const std::string &invalidText);

// Renders an SVG drawing at its own size onto white paper. Drawings with text need a
// QGuiApplication for their fonts.
[[nodiscard]] conversion::Result<QImage> renderSvg(const QByteArray &bytes);

} // namespace intake
