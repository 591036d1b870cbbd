// SPDX-License-Identifier: GPL-3.0-or-later
#include "threshold_dither.h"

#include <array>
#include <cassert>
#include <chrono>

namespace colour {

namespace {

// Four times the standard 4 x 4 Bayer index matrix, by row y mod 4 and column x mod 4.
constexpr std::array<std::array<int, 4>, 4> kBayer4{{
    {0, 32, 8, 40},
    {48, 16, 56, 24},
    {12, 44, 4, 36},
    {60, 28, 52, 20},
}};

// Threshold t = M * 255 div 64 at each position, so a channel of 240 or more is
// always above it and a channel of 0 never is.
constexpr std::array<std::array<std::uint8_t, 4>, 4> thresholds()
{
    std::array<std::array<std::uint8_t, 4>, 4> t{};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            t[y][x] = std::uint8_t(kBayer4[y][x] * 255 / 64);
    return t;
}
constexpr auto kThresholds = thresholds();

constexpr std::uint8_t bit(bool on) { return on ? 255 : 0; }

template <int BytesPerPixel>
void orderedRow(std::uint8_t *row, int width, const std::array<std::uint8_t, 4> &threshold)
{
    for (int x = 0; x < width; ++x) {
        std::uint8_t *pixel = row + x * BytesPerPixel;
        const std::uint8_t t = threshold[x & 3];
        pixel[0] = bit(pixel[0] > t);
        pixel[1] = bit(pixel[1] > t);
        pixel[2] = bit(pixel[2] > t);
    }
}

template <int BytesPerPixel>
void randomRow(std::uint8_t *row, int width, ThresholdRandom &random)
{
    for (int x = 0; x < width; ++x) {
        std::uint8_t *pixel = row + x * BytesPerPixel;
        // Draws for red, green, then blue: bytes 2, 1, 0.
        const std::uint8_t red = random.next();
        const std::uint8_t green = random.next();
        const std::uint8_t blue = random.next();
        pixel[2] = bit(red < pixel[2]);
        pixel[1] = bit(green < pixel[1]);
        pixel[0] = bit(blue < pixel[0]);
    }
}

template <int BytesPerPixel>
void ditherRows(const PixelView &picture, int firstRow, int endRow, int mode, ThresholdRandom &random)
{
    for (int y = firstRow; y < endRow; ++y) {
        if (mode == kOrderedThreshold)
            orderedRow<BytesPerPixel>(picture.row(y), picture.width, kThresholds[y & 3]);
        else
            randomRow<BytesPerPixel>(picture.row(y), picture.width, random);
    }
}

} // namespace

ThresholdRandom::ThresholdRandom(std::uint64_t seed)
    : m_state(seed)
{
}

std::uint64_t ThresholdRandom::nextWord()
{
    // splitmix64 (Steele, Lea, Flood 2014): passes BigCrush, one multiply-xorshift
    // chain per word.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

ThresholdRandom &ThresholdRandom::process()
{
    static ThresholdRandom generator(std::uint64_t(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return generator;
}

void ThresholdDither(PixelView picture, int mode, ThresholdRandom &random)
{
    ThresholdDitherRows(picture, 0, picture.height, mode, random);
}

void ThresholdDitherRows(PixelView picture, int firstRow, int endRow, int mode, ThresholdRandom &random)
{
    if (picture.empty() || (mode != kOrderedThreshold && mode != kRandomThreshold))
        return;
    assert(firstRow >= 0 && endRow <= picture.height);
    if (picture.bytesPerPixel == 3)
        ditherRows<3>(picture, firstRow, endRow, mode, random);
    else
        ditherRows<4>(picture, firstRow, endRow, mode, random);
}

} // namespace colour
