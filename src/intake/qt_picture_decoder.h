// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <string>
#include <vector>

class QIODevice;

namespace intake {

// A whole picture decoded by Qt, with what its decoder had to say about it.
struct QtDecoded {
    QImage image;
    std::vector<std::string> warnings;
};

// Decodes a whole picture from `device` (an open file of `fileBytes`) with the Qt image
// plugin for `format` ("bmp", "gif", "png", "tiff", "webp", "ico") and nothing else: bytes in
// another format fail with `invalidText`, followed by the library's own complaint
// when it made one (libpng's "Read Error" for a file cut short). Pictures beyond the
// limits of decode_limits.h fail before anything is allocated for them. Setting `stop`
// fails the next read from the file. Takes the first frame or page; orientation tags
// are not applied.
[[nodiscard]] conversion::Result<QtDecoded> decodeWithQt(QIODevice &device, qint64 fileBytes, const char *format,
                                                         const std::string &invalidText,
                                                         const std::atomic<bool> *stop);

// Renders an SVG drawing at its own size onto white paper. Drawings with text need a
// QGuiApplication for their fonts.
[[nodiscard]] conversion::Result<QImage> renderSvg(const QByteArray &bytes);

} // namespace intake
