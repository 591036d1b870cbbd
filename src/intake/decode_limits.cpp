// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/decode_limits.h"

#include <QImageReader>

#include <algorithm>
#include <limits>
#include <string>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace intake {

namespace {

// Physical memory in bytes, as the page count times the page size, where sysconf offers both.
std::int64_t physicalMemory()
{
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return std::int64_t(pages) * pageSize;
#endif
    // Also reached when either sysconf query fails or reports zero or less: 2 GiB.
    return std::int64_t(2) << 30; // a small board's worth when the system will not say
}

} // namespace

std::int64_t fullDecodeBudget()
{
    // Qt gives its allocation limit in mebibytes, so shifting by 20 gives bytes: a limit of 256
    // becomes 268,435,456.
    const std::int64_t qtDefault = std::int64_t(QImageReader::allocationLimit()) << 20;
    // A 32-bit process cannot map more than part of its address space in one piece.
    const std::int64_t addressable = std::int64_t(std::numeric_limits<std::ptrdiff_t>::max() / 2);
    // Half of physical memory, raised to Qt's limit when that is larger, then capped at half the
    // largest ptrdiff_t. For example, a 4 GiB machine with a 256 MiB Qt limit gets 2 GiB.
    return std::min(std::max(physicalMemory() / 2, qtDefault), addressable);
}

conversion::Error pictureTooLarge(std::int64_t width, std::int64_t height)
{
    return conversion::Error{"Picture is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels)"};
}

conversion::Status checkFullDecode(std::int64_t width, std::int64_t height, int bytesPerPixel,
                                   std::int64_t fileBytes)
{
    const std::int64_t pixels = width * height;
    // Dividing the budget means the product of pixels and bytesPerPixel is never formed.
    if (pixels > fullDecodeBudget() / bytesPerPixel)
        return pictureTooLarge(width, height);
    // Only pictures above kUnquestionedPixels are held to the file size. A 20000 x 20000 claim
    // (400,000,000 pixels) needs a file of at least 400000000 / 8256 = 48449 bytes.
    if (pixels > kUnquestionedPixels && pixels / kMostPixelsPerFileByte > fileBytes)
        return conversion::Error{"Picture claims " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels, more than its " + std::to_string(fileBytes) +
                                 " bytes can hold"};
    return conversion::success();
}

} // namespace intake
