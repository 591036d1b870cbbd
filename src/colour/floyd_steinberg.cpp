// SPDX-License-Identifier: GPL-3.0-or-later
#include "floyd_steinberg.h"

#include <algorithm>

namespace colour {

namespace {

// One pixel's channels as blue, green, red and an unused lane, worked on together.
// int16 holds every intermediate (|error| * 7 <= 1785), and the lanes map onto SSE2
// or NEON; the compiler lowers them to scalar code elsewhere.
using Lanes = std::int16_t __attribute__((vector_size(8)));

// Diffusion weights in sixteenths.
constexpr std::int16_t kRight = 7;
constexpr std::int16_t kBelowLeft = 3;
constexpr std::int16_t kBelow = 5;
constexpr std::int16_t kBelowRight = 1;

// error * weight / 16, truncated toward zero (-49 / 16 = -3): an arithmetic shift
// rounds down, so negative products are first lifted by 15.
inline Lanes share(Lanes error, std::int16_t weight)
{
    const Lanes product = error * weight;
    return (product + ((product >> 15) & 15)) >> 4;
}

inline Lanes clampToByte(Lanes v)
{
    const Lanes zero{};
    const Lanes full{255, 255, 255, 255};
    v = v < zero ? zero : v;
    return v > full ? full : v;
}

template <int BytesPerPixel>
inline Lanes load(const std::uint8_t *pixel)
{
    return Lanes{pixel[0], pixel[1], pixel[2], 0};
}

// Writes blue, green and red only: the fourth byte is not ours.
inline void store(std::uint8_t *pixel, Lanes v)
{
    pixel[0] = std::uint8_t(v[0]);
    pixel[1] = std::uint8_t(v[1]);
    pixel[2] = std::uint8_t(v[2]);
}

inline Lanes quantise(Lanes v, bool blackAndWhite)
{
    if (blackAndWhite) {
        const int grey = (v[0] + v[1] + v[2]) / 3;
        const std::int16_t q = grey > 128 ? 255 : 0;
        return Lanes{q, q, q, q};
    }
    const Lanes threshold{128, 128, 128, 128};
    return (v > threshold) & 255;
}

// The scan of one row. The pixel to the right and the three below are carried in
// registers and written once they are final. Each share is still clamped on its
// own, as if written straight into the neighbour's bytes: a byte that saturates
// loses the rest of that share.
template <int BytesPerPixel>
class RowScan {
public:
    // `below` is nullptr on the last row.
    RowScan(std::uint8_t *row, std::uint8_t *below, int width, bool blackAndWhite)
        : m_row(row)
        , m_below(below)
        , m_width(width)
        , m_blackAndWhite(blackAndWhite)
    {
        if (below != nullptr)
            m_belowHere = load<BytesPerPixel>(below);
    }

    [[gnu::always_inline]] void visit(int x)
    {
        std::uint8_t *pixel = m_row + x * BytesPerPixel;
        const Lanes value = clampToByte(load<BytesPerPixel>(pixel) + m_fromLeft);
        const Lanes next = quantise(value, m_blackAndWhite);
        store(pixel, next);
        const Lanes error = value - next;
        m_fromLeft = share(error, kRight);
        if (m_below == nullptr)
            return;
        std::uint8_t *under = m_below + x * BytesPerPixel;
        if (x > 0) {
            m_belowLeft = clampToByte(m_belowLeft + share(error, kBelowLeft));
            store(under - BytesPerPixel, m_belowLeft);
        }
        m_belowHere = clampToByte(m_belowHere + share(error, kBelow));
        if (x + 1 < m_width) {
            m_belowLeft = m_belowHere;
            m_belowHere = clampToByte(load<BytesPerPixel>(under + BytesPerPixel) +
                                      share(error, kBelowRight));
        } else {
            store(under, m_belowHere);
        }
    }

private:
    std::uint8_t *m_row;
    std::uint8_t *m_below;
    int m_width;
    bool m_blackAndWhite;
    Lanes m_fromLeft{};  // share for pixel x from pixel x - 1
    Lanes m_belowLeft{}; // pixel (x - 1, y + 1) so far
    Lanes m_belowHere{}; // pixel (x, y + 1) so far
};

// Each pixel waits on the one before it, so a single row runs at the speed of that
// chain. A row needs only the row above to be two pixels ahead (pixel (x, y + 1)
// is final once (x + 1, y) is done), so rows are scanned in pairs, the lower one two
// pixels behind, giving the processor two independent chains.
constexpr int kLag = 2;

template <int BytesPerPixel>
void ditherRowPair(const PixelView &picture, int y, bool blackAndWhite)
{
    const int w = picture.width;
    std::uint8_t *belowPair = y + 2 < picture.height ? picture.row(y + 2) : nullptr;
    RowScan<BytesPerPixel> upper(picture.row(y), picture.row(y + 1), w, blackAndWhite);
    RowScan<BytesPerPixel> lower(picture.row(y + 1), belowPair, w, blackAndWhite);
    for (int x = 0; x < kLag && x < w; ++x)
        upper.visit(x);
    for (int x = kLag; x < w; ++x) {
        upper.visit(x);
        lower.visit(x - kLag);
    }
    for (int x = std::max(w - kLag, 0); x < w; ++x)
        lower.visit(x);
}

template <int BytesPerPixel>
void ditherPicture(const PixelView &picture, bool blackAndWhite)
{
    int y = 0;
    for (; y + 1 < picture.height; y += 2)
        ditherRowPair<BytesPerPixel>(picture, y, blackAndWhite);
    if (y < picture.height) {
        RowScan<BytesPerPixel> last(picture.row(y), nullptr, picture.width, blackAndWhite);
        for (int x = 0; x < picture.width; ++x)
            last.visit(x);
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
