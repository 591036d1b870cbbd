// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QByteArray>
#include <QImage>

#include <string>

namespace intake {

// Decodes a whole picture with the Qt image plugin for `format` ("bmp", "gif", "png",
// "tiff", "ico") and nothing else: bytes in another format fail with `invalidText`.
// Takes the first frame or page; orientation tags are not applied.
[[nodiscard]] conversion::Result<QImage> decodeWithQt(const QByteArray &bytes, const char *format,
                                                      const std::string &invalidText);

// Renders an SVG drawing at its own size onto white paper. Drawings with text need a
// QGuiApplication for their fonts.
[[nodiscard]] conversion::Result<QImage> renderSvg(const QByteArray &bytes);

} // namespace intake
