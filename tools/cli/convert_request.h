// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/palette.h"
#include "conversion/frame_file.h"
#include "conversion/pipeline.h"
#include "conversion/result.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QCommandLineParser;

namespace frame {
struct PanelSettings;
} // namespace frame

namespace cli {

// Everything `palimar-cli convert` was asked to do, read from its command line.
struct ConvertRequest {
    QString input;
    QString output = QString::fromLatin1(conversion::kFrameFileName);
    bool crop = true;
    bool applyExifOrientation = true; // turn a photo upright as its Exif tag says
    colour::Rgb background{255, 255, 255};
    conversion::Reductions reductions; // the window's default: the serpentine kernel only
    bool blackAndWhite = false;
    QString listingPath;            // empty: no listing
    bool listingBothHalves = false; // the two-pass listing of both halves
    QString previewPath;            // empty: no preview
    std::optional<std::uint64_t> seed;
    conversion::PanelColour colour; // exact unless --colour panel
    // The preview in the palette's colours (the panel mode, or a --palette given),
    // else in the display colours.
    bool previewInPalette = false;
};

// Declares the options and the INPUT argument of `convert` on `parser`.
void addConvertOptions(QCommandLineParser &parser);

// Reads a parsed command line. Errors name the option and the value at fault.
[[nodiscard]] conversion::Result<ConvertRequest> readConvertRequest(const QCommandLineParser &parser);

// "floyd-steinberg,random" -> those reductions; "none" -> no reduction. The order
// given does not matter: the pipeline runs them in its own fixed order.
[[nodiscard]] conversion::Result<conversion::Reductions> parseDitherList(const QString &list);

// The panel colour options --colour, --palette and --tone, which convert and run share.
[[nodiscard]] QList<QCommandLineOption> panelColourOptions();
// Each of them as given, else as `panel` (a section of the frame's configuration file)
// says, else the default.
[[nodiscard]] conversion::Result<conversion::PanelColour> readPanelColour(const QCommandLineParser &parser,
                                                                          const frame::PanelSettings *panel = nullptr);

// "#RRGGBB" -> the colour.
[[nodiscard]] conversion::Result<colour::Rgb> parseBackground(const QString &text);

} // namespace cli
