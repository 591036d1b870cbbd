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
// flushed, then renamed over it, so a failed write never leaves a truncated file. A
// file replaced keeps its permissions; a symbolic link is written through, the file
// it points to replaced and the link kept. The temporary name stays within the file
// system's name limit however long the name is.
[[nodiscard]] Status SaveBytesToFile(std::span<const std::uint8_t> bytes, const std::string &path);

struct FileContent {
    std::span<const std::uint8_t> bytes;
    std::string path;
};

// Writes several files as SaveBytesToFile writes one, all or none: every file is
// written to its temporary name first, and only when all are written are they renamed
// into place. A failure before the renames leaves every file as it was; only a rename
// failing after others succeeded (a file system that fails between two renames in one
// folder) leaves the earlier files replaced.
[[nodiscard]] Status SaveFilesTogether(std::span<const FileContent> files);

} // namespace conversion
