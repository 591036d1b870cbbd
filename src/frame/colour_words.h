// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/ink_palette.h"
#include "colour/tone_map.h"
#include "conversion/pipeline.h"
#include "conversion/result.h"

#include <QString>

#include <optional>

namespace frame {

// The panel colour options as `palimar-cli` (--colour, --palette, --tone) and the
// frame's configuration file (colour, palette, tone) write them.
inline constexpr const char *kColourModeWords = "exact or panel";
inline constexpr const char *kToneWords = "auto, percentiles or off";
inline constexpr const char *kPaletteWords = "nominal, measured or a palette file";

// "exact" or "panel"; nothing for any other word.
[[nodiscard]] std::optional<conversion::ColourMode> colourModeNamed(const QString &word);
// "auto" (the default settings), "percentiles" or "off"; nothing for any other word.
[[nodiscard]] std::optional<colour::ToneSettings> toneNamed(const QString &word);
// "nominal" and "measured" are built in; any other text is a palette file's path.
[[nodiscard]] bool isBuiltInPalette(const QString &text);
[[nodiscard]] conversion::Result<colour::InkPalette> paletteNamed(const QString &nameOrPath);

} // namespace frame
