// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/palette.h"
#include "colour/pixel_view.h"
#include "conversion/result.h"

#include <QString>

#include <atomic>
#include <functional>
#include <string>

namespace intake {

inline constexpr int kLandscapeWidth = 1600;
inline constexpr int kLandscapeHeight = 1200;

// Where a W x H picture lands on the panel canvas: the canvas size and the target
// rectangle, right and bottom exclusive (may reach outside the canvas with crop).
struct Placement {
    int canvasWidth = 0;
    int canvasHeight = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    double scale = 0;
};

// For width, height > 0. Landscape when W / H >= 4/3 (in double); scale covers (crop)
// or fits; sizes rounded half to even; halves of the leftover truncated toward zero.
[[nodiscard]] Placement placeOnCanvas(int width, int height, bool crop);

// What a caller may add to a load besides the file and its placement.
struct LoadControl {
    // Set from any thread to end the load; the decoders look at it every few rows (and
    // a whole-picture decoder at every read from the file), so a load stops within
    // milliseconds even in a giant picture. It then fails with kLoadStopped.
    const std::atomic<bool> *stop = nullptr;
    // Receives the decoders' warnings about a picture that still loads (stray bytes
    // in a JPEG, an odd colour profile in a PNG), each naming the file. Without it
    // they go to qWarning.
    std::function<void(const std::string &)> warning;
    // Decode a JPEG on a second thread while this one resamples its rows. The canvas
    // is the same byte for byte either way.
    bool overlapDecoding = true;
    // Hears, on the loading thread, each time more rows of the canvas are final from
    // the top: rows [0, endRow) of `canvas` are drawn and the load writes them no more,
    // so the caller may work on them in place while the rest is decoded; a successful
    // load ends with endRow at the canvas height, and returns a canvas with the same
    // pixels. Never called where the canvas is turned once drawn (a photo's Exif
    // orientation): the caller has only the finished canvas then.
    std::function<void(colour::PixelView canvas, int endRow)> rowsFinished;
    // Turn a JPEG, PNG or WebP photo upright as its Exif orientation tag says (a
    // phone's portrait shot is stored sideways); the canvas is chosen by the upright
    // size. Off, the rows are taken as stored.
    bool applyExifOrientation = true;
};

inline constexpr const char *kLoadStopped = "Picture loading stopped";

// Reads a picture file and returns it fitted onto a 1600 x 1200 or 1200 x 1600 canvas
// filled with `background` (placeOnCanvas; `Crop` covers, otherwise fits). The decoder
// is chosen by the file name's extension: "bmp" bitmap only, "jpg"/"jpeg" JPEG only,
// "png", "gif", "tif", "tiff", "webp" and "svg" by content (BMP, GIF, JPEG, PNG, TIFF,
// WebP or SVG), "ico" icon, "heic"/"heif"/"avif" HEIF only; "emf"/"wmf" and all else
// are refused. Reduction takes the area mean, enlargement is bilinear, scale 1 copies
// pixels. Alpha is dropped: a transparent pixel keeps the colour stored for it and
// never shows the background; SVG drawings are rendered onto white. The first frame or
// page of a GIF or TIFF is taken. The Exif orientation of a JPEG, a PNG (eXIf chunk
// before the pixel data) or a WebP (EXIF chunk) is applied
// (LoadControl::applyExifOrientation; missing or damaged Exif data reads as
// upright), and so are a HEIF file's own turns, once; other orientation tags (a
// TIFF's) are not.
// Rendering an SVG drawing with text needs a QGuiApplication.
//
// A baseline JPEG or a plain PNG of any size is read and streamed a band of rows at a
// time, never whole; a progressive JPEG, an interlaced PNG and the other formats are
// decoded whole (a HEIF file is also read whole), within the limits of
// decode_limits.h. A picture whose data ends early or is damaged fails. Errors carry
// the operator's text and name the file, e.g.
// "Cannot read picture "a.xyz": Unknown picture file extension (.xyz)",
// "Cannot open file "a.png". <reason>" or
// "Cannot read picture "a.jpg": JPEG error #68 (Premature end of JPEG file)".
[[nodiscard]] conversion::Result<colour::Image> LoadPanelPicture(const QString &FileName, bool Crop,
                                                                 colour::Rgb background,
                                                                 const LoadControl &control = {});

} // namespace intake
