// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/pixel_view.h"

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace colour::test {

// A picture at 3 or 4 bytes a pixel with rows padded past the last pixel, so that
// routines which ignore the stride or touch the fourth byte show up.
class Picture {
public:
    static constexpr int kPadding = 5;
    static constexpr std::uint8_t kFourthByte = 0x5A;
    static constexpr std::uint8_t kPaddingByte = 0xA7;

    Picture(int width, int height, int bytesPerPixel = 4)
        : m_width(width)
        , m_height(height)
        , m_bytesPerPixel(bytesPerPixel)
        , m_stride(std::ptrdiff_t(width) * bytesPerPixel + kPadding)
        , m_bytes(std::size_t(m_stride) * std::size_t(height), kPaddingByte)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                set(x, y, 0, 0, 0);
                if (bytesPerPixel == 4)
                    pixel(x, y)[3] = kFourthByte;
            }
    }

    std::uint8_t *pixel(int x, int y)
    {
        return m_bytes.data() + m_stride * y + std::ptrdiff_t(x) * m_bytesPerPixel;
    }
    void set(int x, int y, int red, int green, int blue)
    {
        std::uint8_t *p = pixel(x, y);
        p[0] = std::uint8_t(blue);
        p[1] = std::uint8_t(green);
        p[2] = std::uint8_t(red);
    }
    void fill(int red, int green, int blue)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                set(x, y, red, green, blue);
    }
    void randomise(std::uint32_t seed)
    {
        std::mt19937 engine(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                set(x, y, byte(engine), byte(engine), byte(engine));
    }
    bool hasColour(int x, int y, int red, int green, int blue)
    {
        return this->red(x, y) == red && this->green(x, y) == green && this->blue(x, y) == blue;
    }
    int red(int x, int y) { return pixel(x, y)[2]; }
    int green(int x, int y) { return pixel(x, y)[1]; }
    int blue(int x, int y) { return pixel(x, y)[0]; }

    PixelView view() { return {m_bytes.data(), m_width, m_height, m_stride, m_bytesPerPixel}; }
    const std::vector<std::uint8_t> &bytes() const { return m_bytes; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // True when every fourth byte and every padding byte still holds its marker.
    bool untouchedOutsidePixels() const
    {
        for (int y = 0; y < m_height; ++y) {
            const std::uint8_t *row = m_bytes.data() + m_stride * y;
            if (m_bytesPerPixel == 4)
                for (int x = 0; x < m_width; ++x)
                    if (row[x * 4 + 3] != kFourthByte)
                        return false;
            for (std::ptrdiff_t i = std::ptrdiff_t(m_width) * m_bytesPerPixel; i < m_stride; ++i)
                if (row[i] != kPaddingByte)
                    return false;
        }
        return true;
    }

    // Every channel is 0 or 255.
    bool onlyFullChannels() const
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const std::uint8_t v =
                        m_bytes[std::size_t(m_stride * y + std::ptrdiff_t(x) * m_bytesPerPixel + c)];
                    if (v != 0 && v != 255)
                        return false;
                }
        return true;
    }

private:
    int m_width;
    int m_height;
    int m_bytesPerPixel;
    std::ptrdiff_t m_stride;
    std::vector<std::uint8_t> m_bytes;
};

// Every channel 0 or 255, all eight colours mixed: nothing for a dithering routine to
// change.
inline Picture fullChannelPicture(int width, int height)
{
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.set(x, y, (x & 1) * 255, (y & 1) * 255, ((x + y) % 3 == 0) * 255);
    return picture;
}

// A small picture given by its red channel, row by row (green and blue 0, so they
// carry no error), and the red channel after the run, worked out by hand.
struct RedCase {
    const char *name;
    int width;
    int height;
    std::vector<int> reds;
    std::vector<int> expected;
};

inline void PrintTo(const RedCase &c, std::ostream *os) { *os << c.name; }

// The red channel after `dither` has run on the case's picture. The picture's bytes
// outside the pixels' blue, green and red must come out untouched.
template <typename Dither>
std::vector<int> redsAfter(const RedCase &c, int bytesPerPixel, Dither dither,
                           bool &untouchedOutsidePixels)
{
    Picture picture(c.width, c.height, bytesPerPixel);
    for (int i = 0; i < c.width * c.height; ++i)
        picture.set(i % c.width, i / c.width, c.reds[std::size_t(i)], 0, 0);
    dither(picture.view());
    std::vector<int> reds;
    for (int i = 0; i < c.width * c.height; ++i)
        reds.push_back(picture.red(i % c.width, i / c.width));
    untouchedOutsidePixels = picture.untouchedOutsidePixels();
    return reds;
}

} // namespace colour::test
