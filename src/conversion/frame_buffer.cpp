// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_buffer.h"

#include "colour/palette.h"

#include <array>
#include <cstring>

namespace conversion {

namespace {

int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

// Both pixels of one frame byte in display colours, as 8 bytes blue, green, red, 0xFF
// twice, so a byte paints two pixels with one copy.
using PixelPair = std::array<std::uint8_t, 8>;

void putDisplayColour(std::uint8_t *pixel, int code, const CodeColours &colours)
{
    // A nibble above 6 cannot come from the pipeline; a foreign frame may hold one,
    // and it is shown like the unused code 4.
    const colour::Rgb rgb = colours[std::size_t(code <= 6 ? code : 4)];
    pixel[0] = rgb.blue;
    pixel[1] = rgb.green;
    pixel[2] = rgb.red;
    pixel[3] = 0xFF;
}

std::array<PixelPair, 256> makePixelPairTable(const CodeColours &colours)
{
    std::array<PixelPair, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        putDisplayColour(table[byte].data(), byte >> 4, colours);
        putDisplayColour(table[byte].data() + 4, byte & 0x0F, colours);
    }
    return table;
}

} // namespace

void ensureFrameSize(FrameBuffer &data)
{
    if (data.size() != kFrameBytes)
        data.resize(kFrameBytes); // new bytes are zero, the old ones are kept
}

std::uint8_t HexPairToByte(std::string_view text, bool *ok)
{
    if (ok)
        *ok = true;
    constexpr std::uint8_t kMalformedEntry = 17;
    if (text.size() != 4 || text[0] != '0' || text[1] != 'x')
        return kMalformedEntry;
    const int high = hexDigitValue(text[2]);
    const int low = hexDigitValue(text[3]);
    if (high < 0 || low < 0) {
        if (ok)
            *ok = false;
        return 0;
    }
    return static_cast<std::uint8_t>(high * 16 + low);
}

colour::Image renderFrame(const FrameBuffer &data)
{
    return renderFrame(data, colour::PanelDisplayColours);
}

colour::Image renderFrame(const FrameBuffer &data, const CodeColours &colours)
{
    if (data.size() < 2 * kHalfBytes) {
        FrameBuffer padded(data);
        padded.resize(2 * kHalfBytes);
        return renderFrame(padded, colours);
    }

    const std::array<PixelPair, 256> pairs = makePixelPairTable(colours);
    constexpr int kHalfWidth = kUprightWidth / 2;
    constexpr int kBytesPerHalfRow = kHalfWidth / 2;
    constexpr std::size_t kPairBytes = sizeof(PixelPair);

    // Every pixel is painted below.
    colour::Image frame(kUprightWidth, kUprightHeight, colour::Image::Uninitialised);
    for (int y = 0; y < kUprightHeight; ++y) {
        std::uint8_t *out = frame.row(y);
        const std::uint8_t *left = data.data() + std::size_t(kBytesPerHalfRow) * y;
        const std::uint8_t *right = left + kHalfBytes;
        for (int k = 0; k < kBytesPerHalfRow; ++k)
            std::memcpy(out + k * kPairBytes, pairs[left[k]].data(), kPairBytes);
        out += kHalfWidth * colour::Image::kBytesPerPixel;
        for (int k = 0; k < kBytesPerHalfRow; ++k)
            std::memcpy(out + k * kPairBytes, pairs[right[k]].data(), kPairBytes);
    }
    return frame;
}

} // namespace conversion
