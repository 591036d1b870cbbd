// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/ink_palette.h"
#include "result.h"

#include <string>
#include <string_view>

namespace conversion {

// A palette file: a JSON object with one entry per ink, each the colour the ink
// shows on the panel as "#RRGGBB" or [R, G, B] (sRGB, 0..255), and an optional name:
//     {"name": "my panel", "black": "#1F1A30", "white": "#9CA4A4", "yellow": "#A9A400",
//      "red": "#6B1B18", "blue": "#10467D", "green": "#245438"}
// Errors name the field at fault. Without a name the palette is named `fallbackName`.
[[nodiscard]] Result<colour::InkPalette> parsePaletteFile(std::string_view bytes, std::string fallbackName);

// Reads and parses the file at `path` (its name in the local encoding).
[[nodiscard]] Result<colour::InkPalette> loadPaletteFile(const std::string &path);

// "nominal", "measured", or else the path of a palette file.
[[nodiscard]] Result<colour::InkPalette> paletteByName(const std::string &nameOrPath);

} // namespace conversion
