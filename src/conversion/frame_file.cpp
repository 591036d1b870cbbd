// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace conversion {

namespace {

std::string osReason(int error)
{
    return std::generic_category().message(error);
}

Error fileError(const char *action, const std::string &path, const std::string &reason)
{
    return Error{std::string("Cannot ") + action + " file \"" + path + "\". " + reason};
}

struct TemporaryFile {
    std::FILE *stream = nullptr;
    std::string name;
};

// A new file beside `path`, so that the final rename stays on one file system. The
// exclusive mode "x" never opens a file that somebody else made meanwhile.
Result<TemporaryFile> createTemporaryBeside(const std::string &path)
{
    constexpr int kAttempts = 32;
    std::random_device entropy;
    std::mt19937_64 names(entropy());
    int lastError = EEXIST;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFULL));
        std::string name = path + suffix;
        errno = 0;
        if (std::FILE *stream = std::fopen(name.c_str(), "wbx"))
            return TemporaryFile{stream, std::move(name)};
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    return fileError("create", path, osReason(lastError));
}

// Writes, flushes and closes; the stream is closed whatever happens.
Status writeAndClose(std::FILE *stream, std::span<const std::uint8_t> bytes,
                     const std::string &path)
{
    errno = 0;
    const bool written = bytes.empty()
        || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    const bool flushed = written && std::fflush(stream) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(stream) == 0;
    if (!written || !flushed || !closed)
        return fileError("write", path, osReason(writeError ? writeError : errno));
    return success();
}

} // namespace

Status SaveBytesToFile(std::span<const std::uint8_t> bytes, const std::string &path)
{
    Result<TemporaryFile> temporary = createTemporaryBeside(path);
    if (!temporary)
        return temporary.error();

    Status status = writeAndClose(temporary->stream, bytes, path);
    if (status) {
        std::error_code renameError;
        std::filesystem::rename(temporary->name, path, renameError);
        if (renameError)
            status = fileError("write", path, renameError.message());
    }
    if (!status) {
        std::error_code ignored; // the first failure is the one worth reporting
        std::filesystem::remove(temporary->name, ignored);
    }
    return status;
}

} // namespace conversion
