// SPDX-License-Identifier: GPL-3.0-or-later
#include "rotate_quarter_turn.h"

#include <algorithm>
#include <cstring>

namespace colour {

namespace {

// Square tiles keep both the rows read and the columns written inside the cache;
// a plain loop over a 1600 x 1200 canvas writes each cache line of the target
// 16 times, a whole column apart.
constexpr int kTile = 32;

// Source pixel (x, y) goes to target column H - 1 - y, row x.
template <int SourceBytesPerPixel>
void turnTile(const PixelView &source, Image &target, int x0, int y0, int x1, int y1)
{
    const int h = source.height;
    for (int x = x0; x < x1; ++x) {
        std::uint8_t *targetRow = target.row(x);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t *from = source.row(y) + std::ptrdiff_t(x) * SourceBytesPerPixel;
            std::uint8_t *to = targetRow + std::ptrdiff_t(h - 1 - y) * Image::kBytesPerPixel;
            if constexpr (SourceBytesPerPixel == Image::kBytesPerPixel) {
                std::memcpy(to, from, Image::kBytesPerPixel);
            } else {
                std::memcpy(to, from, 3);
                to[3] = 0xFF;
            }
        }
    }
}

template <int SourceBytesPerPixel>
void turn(const PixelView &source, Image &target)
{
    for (int y0 = 0; y0 < source.height; y0 += kTile)
        for (int x0 = 0; x0 < source.width; x0 += kTile)
            turnTile<SourceBytesPerPixel>(source, target, x0, y0,
                                          std::min(x0 + kTile, source.width),
                                          std::min(y0 + kTile, source.height));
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
