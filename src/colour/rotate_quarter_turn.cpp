// SPDX-License-Identifier: GPL-3.0-or-later
#include "rotate_quarter_turn.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

namespace colour {

namespace {

// Square tiles keep both the rows read and the columns written inside the cache;
// a plain loop over a 1600 x 1200 canvas writes each cache line of the target
// 16 times, a whole column apart.
constexpr int kTile = 32;

// Source pixel (x, y) goes to target column H - 1 - y, row x.
template <int SourceBytesPerPixel>
[[gnu::always_inline]] inline void turnPixel(const PixelView &source, Image &target, int x, int y)
{
    const std::uint8_t *from = source.row(y) + std::ptrdiff_t(x) * SourceBytesPerPixel;
    std::uint8_t *to = target.row(x) + std::ptrdiff_t(source.height - 1 - y) * Image::kBytesPerPixel;
    if constexpr (SourceBytesPerPixel == Image::kBytesPerPixel) {
        std::memcpy(to, from, Image::kBytesPerPixel);
    } else {
        std::memcpy(to, from, 3);
        to[3] = 0xFF;
    }
}

// Four 4-byte pixels, one vector register.
using FourPixels = std::uint32_t __attribute__((vector_size(16)));

// The 4 x 4 pixels at source rows y..y + 3, columns x..x + 3, as a transpose in
// registers: target row x + i is source column x + i read bottom to top.
[[gnu::always_inline]] inline void turnBlock(const PixelView &source, Image &target, int x, int y)
{
    FourPixels r[4];
    for (int k = 0; k < 4; ++k)
        std::memcpy(&r[k], source.row(y + k) + std::ptrdiff_t(x) * Image::kBytesPerPixel, 16);
    const FourPixels low32 = __builtin_shufflevector(r[3], r[2], 0, 4, 1, 5);
    const FourPixels low10 = __builtin_shufflevector(r[1], r[0], 0, 4, 1, 5);
    const FourPixels high32 = __builtin_shufflevector(r[3], r[2], 2, 6, 3, 7);
    const FourPixels high10 = __builtin_shufflevector(r[1], r[0], 2, 6, 3, 7);
    const FourPixels out[4] = {
        __builtin_shufflevector(low32, low10, 0, 1, 4, 5),
        __builtin_shufflevector(low32, low10, 2, 3, 6, 7),
        __builtin_shufflevector(high32, high10, 0, 1, 4, 5),
        __builtin_shufflevector(high32, high10, 2, 3, 6, 7),
    };
    const std::ptrdiff_t column = source.height - 4 - y;
    for (int i = 0; i < 4; ++i)
        std::memcpy(target.row(x + i) + column * Image::kBytesPerPixel, &out[i], 16);
}

template <int SourceBytesPerPixel>
void turnTile(const PixelView &source, Image &target, int x0, int y0, int x1, int y1)
{
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            turnPixel<SourceBytesPerPixel>(source, target, x, y);
}

// A tile whose sides are multiples of 4, in blocks.
void turnTileInBlocks(const PixelView &source, Image &target, int x0, int y0, int x1, int y1)
{
    for (int x = x0; x < x1; x += 4)
        for (int y = y0; y < y1; y += 4)
            turnBlock(source, target, x, y);
}

// Source rows [firstRow, endRow); firstRow a multiple of 4.
template <int SourceBytesPerPixel>
void turnRows(const PixelView &source, Image &target, int firstRow, int endRow)
{
    // At 4 bytes a pixel the part whose sides are multiples of 4 goes in blocks, the
    // rest (up to 3 columns on the right and 3 rows at the bottom) pixel by pixel.
    const bool inBlocks = SourceBytesPerPixel == Image::kBytesPerPixel;
    const int blockWidth = inBlocks ? source.width & ~3 : 0;
    const int blockHeight = inBlocks ? source.height & ~3 : 0;
    for (int y0 = firstRow; y0 < endRow; y0 += kTile)
        for (int x0 = 0; x0 < source.width; x0 += kTile) {
            const int x1 = std::min(x0 + kTile, source.width);
            const int y1 = std::min(y0 + kTile, endRow);
            const int xb = std::min(x1, blockWidth);
            const int yb = std::min(y1, blockHeight);
            if (xb > x0 && yb > y0) {
                turnTileInBlocks(source, target, x0, y0, xb, yb);
                turnTile<SourceBytesPerPixel>(source, target, xb, y0, x1, y1);
                turnTile<SourceBytesPerPixel>(source, target, x0, yb, xb, y1);
            } else {
                turnTile<SourceBytesPerPixel>(source, target, x0, y0, x1, y1);
            }
        }
}

// Below this many pixels a second thread costs more than it saves.
constexpr std::int64_t kPixelsForTwoThreads = 1 << 20;

// A frame-sized turn is mostly memory traffic and first touches of the target's
// pages: with a second core, each thread turns half the rows (into distinct columns
// of the target).
template <int SourceBytesPerPixel>
void turn(const PixelView &source, Image &target)
{
    const bool split = std::int64_t(source.width) * source.height >= kPixelsForTwoThreads
                       && std::thread::hardware_concurrency() > 1;
    if (!split) {
        turnRows<SourceBytesPerPixel>(source, target, 0, source.height);
        return;
    }
    const int middle = (source.height / 2) & ~(kTile - 1);
    std::thread lower;
    try {
        lower = std::thread([&] { turnRows<SourceBytesPerPixel>(source, target, middle, source.height); });
    } catch (const std::system_error &) {
        turnRows<SourceBytesPerPixel>(source, target, 0, source.height);
        return;
    }
    turnRows<SourceBytesPerPixel>(source, target, 0, middle);
    lower.join();
}

} // namespace

void RotateQuarterTurn(PixelView Source, Image &Target)
{
    if (Source.empty()) {
        Target.resize(0, 0);
        return;
    }
    // Every target pixel is written below, so the target is never cleared first.
    if (Target.width() != Source.height || Target.height() != Source.width)
        Target = Image(Source.height, Source.width, Image::Uninitialised);
    if (Source.bytesPerPixel == 3)
        turn<3>(Source, Target);
    else
        turn<Image::kBytesPerPixel>(Source, Target);
}

} // namespace colour
