// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/palette.h"
#include "colour/pixel_view.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace conversion {

// The upright panel frame is 1200 x 1600; each half 600 x 1600, two pixels a byte.
inline constexpr int kUprightWidth = 1200;
inline constexpr int kUprightHeight = 1600;
inline constexpr std::size_t kHalfBytes = 480'000;
// As many bytes as the upright frame has pixels; the second half of it stays zero.
inline constexpr std::size_t kFrameBytes = 1'920'000;

// The frame buffer `Data`: empty until the first conversion, then kFrameBytes long.
using FrameBuffer = std::vector<std::uint8_t>;

// Grows an empty buffer to kFrameBytes zero bytes; keeps the content of one that
// already has that length.
void ensureFrameSize(FrameBuffer &data);

// Reads a listing entry "0xHH" back into its byte. 17 for a text that is not four
// characters or does not start with "0x"; 0 and false in *ok for a non-hex digit.
[[nodiscard]] std::uint8_t HexPairToByte(std::string_view text, bool *ok = nullptr);

// The upright frame painted in the panel's display colours, as the panel shows it:
// the left half's 600 columns, then the right half's. Bytes missing from a short
// buffer count as zero (black); a nibble above 6 is shown in code 4's grey.
[[nodiscard]] colour::Image renderFrame(const FrameBuffer &data);

// What each colour code 0..6 is painted as.
using CodeColours = std::array<colour::Rgb, 7>;
// renderFrame in other colours, e.g. the inks as a real panel shows them.
[[nodiscard]] colour::Image renderFrame(const FrameBuffer &data, const CodeColours &colours);

} // namespace conversion
