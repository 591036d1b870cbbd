// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace colour {

// A window onto pixels somebody else owns. Pixels are stored blue, green, red
// (and, at 4 bytes a pixel, a fourth byte that no routine of ours gives meaning to),
// which is both the Windows scan-line order and QImage::Format_RGB32 on
// little-endian machines, so a QImage can wrap the same memory without a copy.
struct PixelView {
    std::uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0; // bytes from one row to the next
    int bytesPerPixel = 4;     // 3 or 4

    bool empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
    std::uint8_t *row(int y) const
    {
        assert(y >= 0 && y < height);
        return pixels + stride * y;
    }
};

// A std::allocator that leaves elements built without a value uninitialised, so a
// vector can be sized for bytes that are all written next without clearing them first.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U> &) noexcept
    {
    }

    template <class U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

// An owned picture of 4 bytes a pixel (blue, green, red, 0xFF), rows packed.
class Image {
public:
    static constexpr int kBytesPerPixel = 4;

    // Tag for a picture whose every byte the caller writes before reading any.
    enum UninitialisedTag { Uninitialised };

    Image() = default;
    // All bytes zero.
    Image(int width, int height) { resize(width, height); }
    // Bytes left as the allocation found them: saves clearing a frame-sized picture
    // that is overwritten in full right away.
    Image(int width, int height, UninitialisedTag)
        : m_width(width), m_height(height), m_pixels(byteCount(width, height))
    {
    }

    // All bytes zero.
    void resize(int width, int height)
    {
        m_width = width;
        m_height = height;
        m_pixels.assign(byteCount(width, height), 0);
    }

    // Fills every pixel with one colour, the fourth byte set to 0xFF.
    void fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        for (std::size_t i = 0; i < m_pixels.size(); i += kBytesPerPixel) {
            m_pixels[i] = blue;
            m_pixels[i + 1] = green;
            m_pixels[i + 2] = red;
            m_pixels[i + 3] = 0xFF;
        }
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_width == 0 || m_height == 0; }
    std::ptrdiff_t stride() const { return std::ptrdiff_t(m_width) * kBytesPerPixel; }
    std::uint8_t *data() { return m_pixels.data(); }
    const std::uint8_t *data() const { return m_pixels.data(); }
    std::uint8_t *row(int y) { return m_pixels.data() + stride() * y; }
    const std::uint8_t *row(int y) const { return m_pixels.data() + stride() * y; }

    PixelView view() { return {m_pixels.data(), m_width, m_height, stride(), kBytesPerPixel}; }

private:
    static std::size_t byteCount(int width, int height)
    {
        assert(width >= 0 && height >= 0);
        return static_cast<std::size_t>(width) * height * kBytesPerPixel;
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> m_pixels;
};

} // namespace colour
