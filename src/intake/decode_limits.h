// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <cstdint>

namespace intake {

// Decoders that build the whole picture in memory (all but a baseline JPEG and a plain
// PNG, which are streamed a band of rows at a time) are held to two limits before they
// allocate anything:
// - the picture's pixels must fit the memory budget: half of the machine's physical
//   memory, and at least what Qt's image readers allow by default;
// - above the size any picture may claim (kUnquestionedPixels), the file must be large
//   enough to hold the pixels it claims: no format we read packs more than
//   kMostPixelsPerFileByte into a byte of a sound file, so a tiny file that claims a
//   giant size is refused before a giant buffer is made for it.
inline constexpr std::int64_t kUnquestionedPixels = std::int64_t(32) << 20;
// A one-bit PNG at deflate's best ratio (1032 to 1) holds 8256 pixels in a byte.
inline constexpr std::int64_t kMostPixelsPerFileByte = 8256;

// The bytes a whole-picture decode may take.
[[nodiscard]] std::int64_t fullDecodeBudget();

// Success, or the reason a width x height picture (bytesPerPixel once decoded) read
// from a file of fileBytes must not be decoded whole.
[[nodiscard]] conversion::Status checkFullDecode(std::int64_t width, std::int64_t height, int bytesPerPixel,
                                                 std::int64_t fileBytes);

[[nodiscard]] conversion::Error pictureTooLarge(std::int64_t width, std::int64_t height);

} // namespace intake
