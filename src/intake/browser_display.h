// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QString>
#include <QtGlobal>

namespace intake {

// The largest picture file shown in the browser: the largest photo a download takes.
// Its script holds the file in Base64 as UTF-16 text, some 2.7 times the file's size.
inline constexpr qint64 kMaxDisplayBytes = qint64(64) * 1024 * 1024;

// The data URL of a picture file: "data:image/" + the file name's extension with
// every "." removed (letter case kept) + ";base64," + the whole file in standard
// Base64 with "=" padding, one line. The extension lands in script text, so only
// ASCII letters and digits are accepted there; any other is an error, as is a file
// that cannot be read or is larger than kMaxDisplayBytes.
[[nodiscard]] conversion::Result<QString> FileToBase64(const QString &AFileName);

// The script that shows `dataUrl` in the browser's page on the panel's grey
// background: 27 lines joined by CR LF, none after the last. `dataUrl` must come
// from FileToBase64, whose alphabet cannot break out of the quotes.
[[nodiscard]] QString DisplayScript(const QString &dataUrl);

// `LoadImageFromDisk`: the display script for the picture file at `AImagePath`, to
// run in the browser's main frame (at "about:blank", line 0) when there is a browser.
// A missing file gives the error "Файл не существует: " + path, for a message box.
// The script is built in one piece of memory reserved at its final size, the file
// read into it a piece at a time.
[[nodiscard]] conversion::Result<QString> LoadImageFromDisk(const QString &AImagePath);

} // namespace intake
