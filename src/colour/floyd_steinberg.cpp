// SPDX-License-Identifier: GPL-3.0-or-later
#include "floyd_steinberg.h"

#include <algorithm>
#include <array>

namespace colour {

namespace {

// Diffusion weights in sixteenths, in the order the neighbours are updated.
constexpr int kRight = 7;
constexpr int kBelowLeft = 3;
constexpr int kBelow = 5;
constexpr int kBelowRight = 1;

// Bytes 0, 1, 2 of a pixel: blue, green, red.
using Channels = std::array<int, 3>;

// A sixteenth-weighted share of an error, truncated toward zero (-49 / 16 = -3).
inline int share(int error, int weight) { return error * weight / 16; }

inline std::uint8_t addClamped(std::uint8_t byte, int amount)
{
    return std::uint8_t(std::clamp(int(byte) + amount, 0, 255));
}

inline Channels quantise(const Channels &value, bool blackAndWhite)
{
    if (blackAndWhite) {
        const int grey = (value[0] + value[1] + value[2]) / 3;
        const int v = grey > 128 ? 255 : 0;
        return {v, v, v};
    }
    return {value[0] > 128 ? 255 : 0, value[1] > 128 ? 255 : 0, value[2] > 128 ? 255 : 0};
}

// Row y (and the row below it, when there is one) with the scan at column x.
// Every neighbour update is its own clamped byte write, as the diffusion runs
// pixel by pixel: a byte that saturates loses the rest of that share.
template <int BytesPerPixel>
void ditherRow(std::uint8_t *row, std::uint8_t *below, int width, bool blackAndWhite)
{
    for (int x = 0; x < width; ++x) {
        std::uint8_t *pixel = row + x * BytesPerPixel;
        const Channels old{pixel[0], pixel[1], pixel[2]};
        const Channels next = quantise(old, blackAndWhite);
        const bool hasRight = x < width - 1;
        const bool hasLeft = x > 0;
        for (int c = 0; c < 3; ++c) {
            pixel[c] = std::uint8_t(next[c]);
            const int error = old[c] - next[c];
            if (error == 0)
                continue;
            if (hasRight)
                pixel[BytesPerPixel + c] =
                    addClamped(pixel[BytesPerPixel + c], share(error, kRight));
            if (below == nullptr)
                continue;
            std::uint8_t *under = below + x * BytesPerPixel + c;
            if (hasLeft)
                under[-BytesPerPixel] = addClamped(under[-BytesPerPixel], share(error, kBelowLeft));
            under[0] = addClamped(under[0], share(error, kBelow));
            if (hasRight)
                under[BytesPerPixel] = addClamped(under[BytesPerPixel], share(error, kBelowRight));
        }
    }
}

template <int BytesPerPixel>
void ditherPicture(const PixelView &picture, bool blackAndWhite)
{
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t *below = y + 1 < picture.height ? picture.row(y + 1) : nullptr;
        ditherRow<BytesPerPixel>(picture.row(y), below, picture.width, blackAndWhite);
    }
}

} // namespace

void FloydSteinbergDither(PixelView picture, bool blackAndWhite)
{
    if (picture.empty())
        return;
    if (picture.bytesPerPixel == 3)
        ditherPicture<3>(picture, blackAndWhite);
    else
        ditherPicture<4>(picture, blackAndWhite);
}

} // namespace colour
