// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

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

namespace fs = std::filesystem;

struct TemporaryFile {
    std::FILE *stream = nullptr;
    std::string name;
};

// Most file systems take names of up to 255 bytes.
constexpr std::size_t kLongestName = 255;
// ".<12 hex digits>.tmp"
constexpr std::size_t kSuffixLength = 17;
// Links followed before giving up, as the kernel does.
constexpr int kMostLinks = 40;

// The file a path finally names: symbolic links followed, relative ones against the
// folder of the link, so that a link to the frame file stays a link.
std::string followLinks(const std::string &path)
{
    fs::path at(path);
    std::error_code error;
    for (int i = 0; i < kMostLinks && fs::is_symlink(at, error); ++i) {
        const fs::path target = fs::read_symlink(at, error);
        if (error)
            break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at.string();
}

// `path` shortened in its last part, if need be, to leave room for the suffix.
std::string temporaryStem(const std::string &path)
{
    const fs::path at(path);
    std::string name = at.filename().string();
    if (name.size() + kSuffixLength <= kLongestName)
        return path;
    name.resize(kLongestName - kSuffixLength);
    return (at.parent_path() / name).string();
}

// A new file beside `path`, so that the final rename stays on one file system. The
// exclusive mode "x" never opens a file that somebody else made meanwhile.
Result<TemporaryFile> createTemporaryBeside(const std::string &path)
{
    const std::string stem = temporaryStem(path);
    constexpr int kAttempts = 32;
    std::random_device entropy;
    std::mt19937_64 names(entropy());
    int lastError = EEXIST;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFULL));
        std::string name = stem + suffix;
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

// The permissions of the file being replaced, if there is one.
void keepPermissions(const std::string &temporary, const std::string &path)
{
    std::error_code error;
    const fs::file_status old = fs::status(path, error);
    if (!error && fs::is_regular_file(old))
        fs::permissions(temporary, old.permissions(), fs::perm_options::replace, error);
}

void removeAll(const std::vector<std::string> &temporaries)
{
    for (const std::string &name : temporaries) {
        std::error_code ignored; // the first failure is the one worth reporting
        fs::remove(name, ignored);
    }
}

} // namespace

Status SaveFilesTogether(std::span<const FileContent> files)
{
    std::vector<std::string> targets;
    std::vector<std::string> temporaries;
    for (const FileContent &file : files) {
        const std::string target = followLinks(file.path);
        std::error_code error;
        if (fs::is_directory(target, error)) {
            removeAll(temporaries);
            return fileError("write", file.path, std::generic_category().message(EISDIR));
        }
        Result<TemporaryFile> temporary = createTemporaryBeside(target);
        if (!temporary) {
            removeAll(temporaries);
            return temporary.error();
        }
        temporaries.push_back(temporary->name);
        targets.push_back(target);
        if (Status written = writeAndClose(temporary->stream, file.bytes, file.path); !written) {
            removeAll(temporaries);
            return written;
        }
        keepPermissions(temporary->name, target);
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        std::error_code renameError;
        fs::rename(temporaries[i], targets[i], renameError);
        if (renameError) {
            removeAll(std::vector<std::string>(temporaries.begin() + std::ptrdiff_t(i), temporaries.end()));
            return fileError("write", files[i].path, renameError.message());
        }
    }
    return success();
}

Status SaveBytesToFile(std::span<const std::uint8_t> bytes, const std::string &path)
{
    const FileContent file{bytes, path};
    return SaveFilesTogether({&file, 1});
}

} // namespace conversion
