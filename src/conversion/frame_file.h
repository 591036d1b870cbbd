// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "result.h"

#include <cstdint>
#include <span>
#include <string>

namespace conversion {

// The name of the frame file, relative to the current directory.
inline constexpr const char *kFrameFileName = "arrayadr.bin";

// Writes `bytes` as the whole content of `path`: to a temporary file beside it,
// flushed, then renamed over it, so a failed write never leaves a truncated file.
[[nodiscard]] Status SaveBytesToFile(std::span<const std::uint8_t> bytes, const std::string &path);

} // namespace conversion
