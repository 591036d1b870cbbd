// SPDX-License-Identifier: GPL-3.0-or-later
#include "riemersma_dither.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace colour {

Rgb QuantiseMono(Rgb adjusted)
{
    const int mean = (adjusted.red + adjusted.green + adjusted.blue) / 3;
    const std::uint8_t v = mean > 128 ? 255 : 0;
    return {v, v, v};
}

Rgb QuantiseChannels(Rgb adjusted)
{
    const auto bit = [](std::uint8_t c) { return std::uint8_t(c > 118 ? 255 : 0); };
    return {bit(adjusted.red), bit(adjusted.green), bit(adjusted.blue)};
}

namespace {

std::uint8_t adjust(std::uint8_t channel, float error)
{
    const double sum = std::nearbyint(double(channel) + double(error));
    return std::uint8_t(std::clamp(sum, 0.0, 255.0));
}

void addError(float &slot, double error, float weight)
{
    slot = float(double(slot) + error * double(weight));
}

} // namespace

void RiemersmaDither(PixelView picture, bool blackAndWhite)
{
    if (picture.empty())
        return;
    const int w = picture.width;
    const int h = picture.height;
    const int bpp = picture.bytesPerPixel;
    std::vector<TError> current(static_cast<std::size_t>(w)), next(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        const bool leftToRight = y % 2 == 0;
        std::uint8_t *row = picture.row(y);
        for (int i = 0; i < w; ++i) {
            const int x = leftToRight ? i : w - 1 - i;
            std::uint8_t *p = row + x * bpp;
            const Rgb adjusted{adjust(p[2], current[x].R), adjust(p[1], current[x].G),
                               adjust(p[0], current[x].B)};
            const Rgb out = blackAndWhite ? QuantiseMono(adjusted) : QuantiseChannels(adjusted);
            p[0] = out.blue;
            p[1] = out.green;
            p[2] = out.red;
            const double eR = double(adjusted.red) - out.red;
            const double eG = double(adjusted.green) - out.green;
            const double eB = double(adjusted.blue) - out.blue;
            for (const KernelEntry &k : ErrorKernel) {
                const int c = leftToRight ? x + k.dx : x - k.dx;
                if (c < 0 || c >= w || y + k.dy < 0 || y + k.dy >= h || k.dy < 0)
                    continue;
                TError &slot = k.dy == 0 ? current[std::size_t(c)] : next[std::size_t(c)];
                addError(slot.R, eR, k.weight);
                addError(slot.G, eG, k.weight);
                addError(slot.B, eB, k.weight);
            }
            current[std::size_t(x)] = {};
        }
        if (y < h - 1) {
            current = next;
            std::fill(next.begin(), next.end(), TError{});
        }
    }
}

} // namespace colour
