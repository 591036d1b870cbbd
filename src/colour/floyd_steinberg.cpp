// SPDX-License-Identifier: GPL-3.0-or-later
#include "floyd_steinberg.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace colour {

namespace {

// The channels of one pixel (blue, green, red, spare lane), or of two pixels from
// two rows side by side, worked on together. int16 holds every intermediate
// (7 * 255 at most); the lanes map onto SSE2 or NEON registers, and the compiler
// lowers them to scalar code elsewhere.
using OneRowLanes = std::int16_t __attribute__((vector_size(8)));
using TwoRowLanes = std::int16_t __attribute__((vector_size(16)));
using OneRowBytes = std::uint8_t __attribute__((vector_size(4)));
using TwoRowBytes = std::uint8_t __attribute__((vector_size(8)));

template <int Rows>
struct LaneTypes;
template <>
struct LaneTypes<1> {
    using Lanes = OneRowLanes;
    using Bytes = OneRowBytes;
};
template <>
struct LaneTypes<2> {
    using Lanes = TwoRowLanes;
    using Bytes = TwoRowBytes;
};
template <int Rows>
using Lanes = typename LaneTypes<Rows>::Lanes;
template <int Rows>
using PixelBytes = typename LaneTypes<Rows>::Bytes;

template <int Rows>
constexpr Lanes<Rows> splat(int v)
{
    Lanes<Rows> lanes{};
    for (int i = 0; i < 4 * Rows; ++i)
        lanes[i] = std::int16_t(v);
    return lanes;
}

// `colour` in the blue, green and red lanes, `spare` in the fourth lane of each pixel.
template <int Rows>
constexpr Lanes<Rows> perLane(int colour, int spare)
{
    Lanes<Rows> lanes{};
    for (int i = 0; i < 4 * Rows; ++i)
        lanes[i] = std::int16_t(i % 4 == 3 ? spare : colour);
    return lanes;
}

// The fourth byte of a 4-byte pixel rides along in its lane and is written back as
// it was read: the quantisation mask is all ones there, which passes the value
// through, so that lane's error, and every share of it, is zero. Whole words load
// and store faster than three bytes.

// The pixel's new bytes: 0 or 255 by the mask, the fourth lane as it was.
template <int Rows>
[[gnu::always_inline]] inline Lanes<Rows> quantised(Lanes<Rows> value, Lanes<Rows> mask)
{
    return mask & (value | perLane<Rows>(255, 0));
}

// One pixel's error, and what the shares of it need: an arithmetic shift rounds
// down, so a product that may be negative (the channel became 255) is lifted by 15
// first; where the error is then 0 the 15 is lost in the shift.
template <int Rows>
struct Error {
    Lanes<Rows> error;
    Lanes<Rows> lift;
};

template <int Rows>
[[gnu::always_inline]] inline Error<Rows> errorOf(Lanes<Rows> value, Lanes<Rows> mask,
                                                  Lanes<Rows> next)
{
    return {value - next, mask & perLane<Rows>(15, 0)};
}

// error * weight / 16, truncated toward zero (-49 / 16 = -3).
template <int Weight, int Rows>
[[gnu::always_inline]] inline Lanes<Rows> share(const Error<Rows> &e)
{
    if constexpr (Weight == 1)
        return (e.error + e.lift) >> 4;
    else
        return (e.error * std::int16_t(Weight) + e.lift) >> 4;
}

template <int Rows>
[[gnu::always_inline]] inline Lanes<Rows> clampToByte(Lanes<Rows> v)
{
    const Lanes<Rows> zero{};
    const Lanes<Rows> full = splat<Rows>(255);
    v = v < zero ? zero : v;
    return v > full ? full : v;
}

// A pixel as the low bytes of a word. At 3 bytes a pixel only those are touched: the
// next pixel, or the end of the row, follows straight after.
template <int BytesPerPixel>
[[gnu::always_inline]] inline std::uint64_t loadWord(const std::uint8_t *pixel)
{
    if constexpr (BytesPerPixel == 4) {
        std::uint32_t word;
        std::memcpy(&word, pixel, 4);
        return word;
    } else {
        std::uint16_t blueGreen;
        std::memcpy(&blueGreen, pixel, 2);
        return blueGreen | std::uint64_t(pixel[2]) << 16;
    }
}

template <int BytesPerPixel>
[[gnu::always_inline]] inline void storeWord(std::uint8_t *pixel, std::uint32_t word)
{
    if constexpr (BytesPerPixel == 4) {
        std::memcpy(pixel, &word, 4);
    } else {
        const auto blueGreen = std::uint16_t(word);
        std::memcpy(pixel, &blueGreen, 2);
        pixel[2] = std::uint8_t(word >> 16);
    }
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;
using EightBytes = std::uint8_t __attribute__((vector_size(8)));
using TwoWords = std::uint32_t __attribute__((vector_size(8)));

// Pixel k of `pixels` into lanes 4k..4k+3 (4k+3 stays 0 at 3 bytes a pixel). The
// bytes go through words: the compiler's own widening of a small byte vector takes
// a detour through memory.
template <int Rows, int BytesPerPixel>
[[gnu::always_inline]] inline Lanes<Rows> load(std::uint8_t *const (&pixels)[Rows])
{
    if constexpr (kLittleEndian) {
        TwoWords words{std::uint32_t(loadWord<BytesPerPixel>(pixels[0])), 0};
        if constexpr (Rows == 2)
            words[1] = std::uint32_t(loadWord<BytesPerPixel>(pixels[1]));
        const auto bytes = std::bit_cast<EightBytes>(words);
        const EightBytes zero{};
        if constexpr (Rows == 1) {
            return std::bit_cast<Lanes<1>>(
                __builtin_shufflevector(bytes, zero, 0, 8, 1, 9, 2, 10, 3, 11));
        } else {
            return std::bit_cast<Lanes<2>>(__builtin_shufflevector(
                bytes, zero, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
        }
    } else {
        Lanes<Rows> lanes{};
        for (int k = 0; k < Rows; ++k)
            for (int c = 0; c < BytesPerPixel; ++c)
                lanes[4 * k + c] = pixels[k][c];
        return lanes;
    }
}

// The lanes as bytes, each clamped to 0..255. SSE2 packs with saturation in one
// instruction, so a value that is only stored needs no clamp of its own.
template <int Rows>
[[gnu::always_inline]] inline PixelBytes<Rows> saturatedBytes(Lanes<Rows> v)
{
#if defined(__SSE2__)
    Lanes<2> wide;
    if constexpr (Rows == 1)
        wide = __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3);
    else
        wide = v;
    const auto packed = std::bit_cast<Lanes<2>>(
        _mm_packus_epi16(std::bit_cast<__m128i>(wide), std::bit_cast<__m128i>(wide)));
    if constexpr (Rows == 1)
        return std::bit_cast<PixelBytes<1>>(__builtin_shufflevector(packed, packed, 0, 1));
    else
        return std::bit_cast<PixelBytes<2>>(__builtin_shufflevector(packed, packed, 0, 1, 2, 3));
#else
    return __builtin_convertvector(clampToByte<Rows>(v), PixelBytes<Rows>);
#endif
}

// Writes v clamped to 0..255.
template <int Rows, int BytesPerPixel>
[[gnu::always_inline]] inline void store(std::uint8_t *const (&pixels)[Rows], Lanes<Rows> v)
{
    if constexpr (kLittleEndian) {
        const PixelBytes<Rows> bytes = saturatedBytes<Rows>(v);
        if constexpr (Rows == 1) {
            storeWord<BytesPerPixel>(pixels[0], std::bit_cast<std::uint32_t>(bytes));
        } else {
            const auto words = std::bit_cast<TwoWords>(bytes);
            storeWord<BytesPerPixel>(pixels[0], words[0]);
            storeWord<BytesPerPixel>(pixels[1], words[1]);
        }
    } else {
        v = clampToByte<Rows>(v);
        for (int k = 0; k < Rows; ++k)
            for (int c = 0; c < BytesPerPixel; ++c)
                pixels[k][c] = std::uint8_t(v[4 * k + c]);
    }
}

// All ones in the lanes that become 255, and in every fourth lane.
template <bool BlackAndWhite, int Rows>
[[gnu::always_inline]] inline Lanes<Rows> quantisationMask(Lanes<Rows> v)
{
    if constexpr (BlackAndWhite) {
        // (blue + green + red) div 3 > 128 exactly when the sum exceeds 386. Each
        // colour lane gets the sum by adding its two neighbours within the pixel.
        Lanes<Rows> sum;
        if constexpr (Rows == 1)
            sum = v + __builtin_shufflevector(v, v, 1, 2, 0, 3)
                + __builtin_shufflevector(v, v, 2, 0, 1, 3);
        else
            sum = v + __builtin_shufflevector(v, v, 1, 2, 0, 3, 5, 6, 4, 7)
                + __builtin_shufflevector(v, v, 2, 0, 1, 3, 6, 4, 5, 7);
        return sum > perLane<Rows>(3 * 128 + 2, -1);
    } else {
        return v > perLane<Rows>(128, -1);
    }
}

// Each pixel waits on the one before it, so one row alone runs at the speed of that
// chain. A row needs the row above only two pixels ahead (pixel (x, y + 1) is final
// once (x + 1, y) is done), so inside the picture two rows are scanned at once, the
// lower one two pixels behind, in the two halves of the same registers.
constexpr int kLag = 2;

// The scan of Rows rows. The pixel to the right and the three below are carried in
// registers and written once they are final. Each share is still clamped on its
// own, as if written straight into the neighbour's bytes: a byte that saturates
// loses the rest of that share.
template <int Rows, int BytesPerPixel, bool BlackAndWhite, bool HasRowBelow>
class Scan {
public:
    // Row k is the one `rows[k]` points at; `below[k]` is the row under it.
    Scan(std::uint8_t *const (&rows)[Rows], std::uint8_t *const (&below)[Rows])
    {
        for (int k = 0; k < Rows; ++k) {
            m_row[k] = rows[k];
            m_below[k] = below[k];
        }
        if constexpr (HasRowBelow)
            m_belowHere = read(m_below);
    }

    // Two single-row scans continued as one, or one continued as two.
    template <int OtherRows>
    Scan(const Scan<OtherRows, BytesPerPixel, BlackAndWhite, HasRowBelow> &upper,
         const Scan<OtherRows, BytesPerPixel, BlackAndWhite, HasRowBelow> &lower)
        requires(Rows == 2 && OtherRows == 1)
        : m_row{upper.m_row[0], lower.m_row[0]}
        , m_below{upper.m_below[0], lower.m_below[0]}
        , m_fromLeft(join(upper.m_fromLeft, lower.m_fromLeft))
        , m_belowLeft(join(upper.m_belowLeft, lower.m_belowLeft))
        , m_belowHere(join(upper.m_belowHere, lower.m_belowHere))
    {
    }
    template <int OtherRows>
    Scan(const Scan<OtherRows, BytesPerPixel, BlackAndWhite, HasRowBelow> &both, int half)
        requires(Rows == 1 && OtherRows == 2)
        : m_row{both.m_row[half]}
        , m_below{both.m_below[half]}
        , m_fromLeft(split(both.m_fromLeft, half))
        , m_belowLeft(split(both.m_belowLeft, half))
        , m_belowHere(split(both.m_belowHere, half))
    {
    }

    // Row k at column x - kLag * k, with or without neighbours left and right.
    template <bool HasLeft, bool HasRight>
    [[gnu::always_inline]] void visit(int x)
    {
        std::uint8_t *pixels[Rows];
        for (int k = 0; k < Rows; ++k)
            pixels[k] = m_row[k] + (x - kLag * k) * BytesPerPixel;
        const Lanes<Rows> value = clampToByte<Rows>(read(pixels) + m_fromLeft);
        const Lanes<Rows> mask = quantisationMask<BlackAndWhite, Rows>(value);
        const Lanes<Rows> next = quantised<Rows>(value, mask);
        write(pixels, next);
        const Error<Rows> error = errorOf<Rows>(value, mask, next);
        m_fromLeft = share<7>(error);
        if constexpr (HasRowBelow) {
            std::uint8_t *under[Rows];
            for (int k = 0; k < Rows; ++k)
                under[k] = m_below[k] + (x - kLag * k) * BytesPerPixel;
            if constexpr (HasLeft) {
                std::uint8_t *underLeft[Rows];
                for (int k = 0; k < Rows; ++k)
                    underLeft[k] = under[k] - BytesPerPixel;
                write(underLeft, m_belowLeft + share<3>(error)); // clamped there
            }
            const Lanes<Rows> belowHere = clampToByte<Rows>(m_belowHere + share<5>(error));
            if constexpr (HasRight) {
                std::uint8_t *underRight[Rows];
                for (int k = 0; k < Rows; ++k)
                    underRight[k] = under[k] + BytesPerPixel;
                m_belowLeft = belowHere;
                m_belowHere = clampToByte<Rows>(read(underRight) + share<1>(error));
            } else {
                write(under, belowHere);
            }
        }
    }

    [[gnu::always_inline]] void visitFirst(int width)
    {
        if (width == 1)
            visit<false, false>(0);
        else
            visit<false, true>(0);
    }
    [[gnu::always_inline]] void visitInner(int x) { visit<true, true>(x); }
    [[gnu::always_inline]] void visitLast(int width)
    {
        if (width > 1)
            visit<true, false>(width - 1);
    }

    [[gnu::always_inline]] void visitRow(int width)
    {
        visitFirst(width);
        for (int x = 1; x < width - 1; ++x)
            visitInner(x);
        visitLast(width);
    }

private:
    template <int, int, bool, bool>
    friend class Scan;

    static Lanes<Rows> read(std::uint8_t *const (&pixels)[Rows])
    {
        return load<Rows, BytesPerPixel>(pixels);
    }
    static void write(std::uint8_t *const (&pixels)[Rows], Lanes<Rows> v)
    {
        store<Rows, BytesPerPixel>(pixels, v);
    }

    static Lanes<2> join(Lanes<1> a, Lanes<1> b)
    {
        return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
    }
    static Lanes<1> split(Lanes<2> v, int half)
    {
        return half == 0 ? __builtin_shufflevector(v, v, 0, 1, 2, 3)
                         : __builtin_shufflevector(v, v, 4, 5, 6, 7);
    }

    std::uint8_t *m_row[Rows];
    std::uint8_t *m_below[Rows];
    Lanes<Rows> m_fromLeft{};  // share for pixel x from pixel x - 1
    Lanes<Rows> m_belowLeft{}; // pixel (x - 1, y + 1) so far
    Lanes<Rows> m_belowHere{}; // pixel (x, y + 1) so far
};

// Rows y and y + 1, both with a row below them: one pass with the lower row two
// pixels behind, the ragged ends done row by row.
template <int BytesPerPixel, bool BlackAndWhite>
[[gnu::always_inline]] inline void ditherRowPair(const PixelView &picture, int y)
{
    using Single = Scan<1, BytesPerPixel, BlackAndWhite, true>;
    using Double = Scan<2, BytesPerPixel, BlackAndWhite, true>;
    const int w = picture.width;
    std::uint8_t *const upperRows[1] = {picture.row(y)};
    std::uint8_t *const upperBelow[1] = {picture.row(y + 1)};
    std::uint8_t *const lowerBelow[1] = {picture.row(y + 2)};
    Single upper(upperRows, upperBelow);
    Single lower(upperBelow, lowerBelow);
    if (w < 2 * kLag + 1) {
        upper.visitRow(w);
        lower.visitRow(w);
        return;
    }
    upper.visitFirst(w);
    upper.visitInner(1);
    lower.visitFirst(w);
    upper.visitInner(2);
    Double both(upper, lower);
    for (int x = 3; x < w - 1; ++x)
        both.visitInner(x);
    upper = Single(both, 0);
    lower = Single(both, 1);
    upper.visitLast(w);
    lower.visitInner(w - 3);
    lower.visitInner(w - 2);
    lower.visitLast(w);
}

template <int BytesPerPixel, bool BlackAndWhite>
[[gnu::always_inline]] inline void ditherPicture(const PixelView &picture)
{
    const int h = picture.height;
    int y = 0;
    for (; y + 2 < h; y += 2)
        ditherRowPair<BytesPerPixel, BlackAndWhite>(picture, y);
    for (; y + 1 < h; ++y) {
        std::uint8_t *const rows[1] = {picture.row(y)};
        std::uint8_t *const below[1] = {picture.row(y + 1)};
        Scan<1, BytesPerPixel, BlackAndWhite, true>(rows, below).visitRow(picture.width);
    }
    std::uint8_t *const last[1] = {picture.row(h - 1)};
    std::uint8_t *const none[1] = {nullptr};
    Scan<1, BytesPerPixel, BlackAndWhite, false>(last, none).visitRow(picture.width);
}

void ditherAnyPicture(const PixelView &picture, bool blackAndWhite)
{
    if (picture.bytesPerPixel == 3) {
        if (blackAndWhite)
            ditherPicture<3, true>(picture);
        else
            ditherPicture<3, false>(picture);
    } else {
        if (blackAndWhite)
            ditherPicture<4, true>(picture);
        else
            ditherPicture<4, false>(picture);
    }
}

} // namespace

void FloydSteinbergDither(PixelView picture, bool blackAndWhite)
{
    if (picture.empty())
        return;
    ditherAnyPicture(picture, blackAndWhite);
}

} // namespace colour
