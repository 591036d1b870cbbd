// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette.h"

#include "palette_paths.h"
#include "simd_dispatch.h"

#include <algorithm>
#include <cassert>

#if PALIMAR_MAPPING_AVX2
#include <immintrin.h>
#endif

namespace colour {

int NearestPanelColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::int32_t bestDistance = 2147483647;
    int code = 0;
    for (std::size_t i = 0; i < PanelPalette.size(); ++i) {
        const Rgb &entry = PanelPalette[i];
        const std::int32_t dr = std::int32_t(red) - entry.red;
        const std::int32_t dg = std::int32_t(green) - entry.green;
        const std::int32_t db = std::int32_t(blue) - entry.blue;
        const std::int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            code = paletteCode(int(i));
        }
    }
    return code;
}

namespace {

// |p - c|^2 = |p|^2 + (|c|^2 - 2 p.c): |p|^2 is the same for every entry, so the
// nearest entry minimises the part that is linear in p. That part is scaled by 8 and
// the entry's colour code added in the freed low bits, so one plain minimum finds
// the nearest entry and its code at once; codes rise with the entry index, so on
// equal distances the lower entry still wins. Every value fits an int32
// (|key| < 2^22), so the result is exactly NearestPanelColour's.
struct LinearKey {
    std::int32_t offset; // 8 |c|^2 + code
    std::int32_t red;    // -16 c.red
    std::int32_t green;
    std::int32_t blue;
};

constexpr int kCodeBits = 3;

constexpr LinearKey linearKey(int entry)
{
    const Rgb &c = PanelPalette[std::size_t(entry)];
    return {((c.red * c.red + c.green * c.green + c.blue * c.blue) << kCodeBits) + paletteCode(entry),
            -2 * c.red << kCodeBits, -2 * c.green << kCodeBits, -2 * c.blue << kCodeBits};
}

// Entry 0 is black, whose key is 0 for every pixel: it seeds the search.
static_assert(PanelPalette[0].red == 0 && PanelPalette[0].green == 0 && PanelPalette[0].blue == 0);
static_assert(paletteCode(5) < (1 << kCodeBits));
constexpr LinearKey kKey1 = linearKey(1);
constexpr LinearKey kKey2 = linearKey(2);
constexpr LinearKey kKey3 = linearKey(3);
constexpr LinearKey kKey4 = linearKey(4);
constexpr LinearKey kKey5 = linearKey(5);

[[gnu::always_inline]] inline std::int32_t key(const LinearKey &k, std::int32_t r, std::int32_t g,
                                               std::int32_t b)
{
    return k.offset + k.red * r + k.green * g + k.blue * b;
}

// Branch-free so the loops below vectorise.
[[gnu::always_inline]] inline std::uint8_t nearestCode(std::int32_t r, std::int32_t g, std::int32_t b)
{
    std::int32_t best = 0;
    best = std::min(best, key(kKey1, r, g, b));
    best = std::min(best, key(kKey2, r, g, b));
    best = std::min(best, key(kKey3, r, g, b));
    best = std::min(best, key(kKey4, r, g, b));
    best = std::min(best, key(kKey5, r, g, b));
    return std::uint8_t(best & ((1 << kCodeBits) - 1));
}

// One loop per pixel size: with the size a constant GCC turns the byte gathers into
// vector shuffles. Inlined by force so each clone below compiles it for its own
// instruction set.
template <int BytesPerPixel>
[[gnu::always_inline]] inline void mapPixels(const std::uint8_t *pixels, int count, std::uint8_t *codes)
{
    for (int i = 0; i < count; ++i) {
        const std::uint8_t *p = pixels + std::size_t(i) * BytesPerPixel;
        codes[i] = nearestCode(p[2], p[1], p[0]);
    }
}

PALIMAR_VECTOR_CLONES
void mapThreeBytePixels(const std::uint8_t *pixels, int count, std::uint8_t *codes)
{
    mapPixels<3>(pixels, count, codes);
}

#if PALIMAR_MAPPING_AVX2

// A key as pmaddwd operands: a pixel's blue and green widened to 16 bits make one
// pair, its red and a zero the other, so two multiply-adds and two additions give
// the key of eight pixels, exactly as key() does.
struct PairedKey {
    __m256i blueGreen;
    __m256i red;
    __m256i offset;
};

__attribute__((target("avx2"))) PairedKey pairedKey(const LinearKey &k)
{
    const std::uint32_t blueGreen = std::uint32_t(std::uint16_t(k.green)) << 16 | std::uint16_t(k.blue);
    return {_mm256_set1_epi32(int(blueGreen)), _mm256_set1_epi32(std::uint16_t(k.red)),
            _mm256_set1_epi32(k.offset)};
}

__attribute__((target("avx2"))) inline __m256i pairedKeyOf(const PairedKey &k, __m256i blueGreen,
                                                          __m256i red)
{
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(blueGreen, k.blueGreen),
                                         _mm256_madd_epi16(red, k.red));
    return _mm256_add_epi32(sum, k.offset);
}

#endif

} // namespace

namespace detail {

PALIMAR_VECTOR_CLONES
void mapFourBytePixelsPortable(const std::uint8_t *pixels, int count, std::uint8_t *codes)
{
    mapPixels<4>(pixels, count, codes);
}

#if PALIMAR_MAPPING_AVX2

// pmaddwd multiplies 16-bit values; the multipliers, at most 16 * 255 in size, fit.
constexpr bool multipliersFitInt16(const LinearKey &k)
{
    return k.red >= -32768 && k.green >= -32768 && k.blue >= -32768;
}
static_assert(multipliersFitInt16(kKey1) && multipliersFitInt16(kKey2) && multipliersFitInt16(kKey3)
              && multipliersFitInt16(kKey4) && multipliersFitInt16(kKey5));

__attribute__((target("avx2"))) void mapFourBytePixelsAvx2(const std::uint8_t *pixels, int count,
                                                           std::uint8_t *codes)
{
    const PairedKey keys[5] = {pairedKey(kKey1), pairedKey(kKey2), pairedKey(kKey3),
                               pairedKey(kKey4), pairedKey(kKey5)};
    const __m256i blueGreenBytes =
        _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, //
                         0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
    const __m256i redBytes =
        _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, //
                         2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
    const __m256i codeMask = _mm256_set1_epi32((1 << kCodeBits) - 1);
    // The packs work inside 128-bit halves; this puts the groups of four codes back
    // in pixel order.
    const __m256i pixelOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    constexpr int kPixelsPerRound = 32;
    int i = 0;
    for (; i + kPixelsPerRound <= count; i += kPixelsPerRound) {
        __m256i code[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i eight = _mm256_loadu_si256(
                reinterpret_cast<const __m256i *>(pixels + std::size_t(i + 8 * k) * 4));
            const __m256i blueGreen = _mm256_shuffle_epi8(eight, blueGreenBytes);
            const __m256i red = _mm256_shuffle_epi8(eight, redBytes);
            __m256i best = _mm256_setzero_si256(); // black's key, as in nearestCode()
            for (const PairedKey &key : keys)
                best = _mm256_min_epi32(best, pairedKeyOf(key, blueGreen, red));
            code[k] = _mm256_and_si256(best, codeMask);
        }
        const __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(code[0], code[1]),
                                                 _mm256_packs_epi32(code[2], code[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(codes + i),
                            _mm256_permutevar8x32_epi32(bytes, pixelOrder));
    }
    mapPixels<4>(pixels + std::size_t(i) * 4, count - i, codes + i);
}

bool mappingAvx2Available()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

#endif

} // namespace detail

namespace {

void mapFourBytePixels(const std::uint8_t *pixels, int count, std::uint8_t *codes)
{
#if PALIMAR_MAPPING_AVX2
    if (detail::mappingAvx2Available()) {
        detail::mapFourBytePixelsAvx2(pixels, count, codes);
        return;
    }
#endif
    detail::mapFourBytePixelsPortable(pixels, count, codes);
}

} // namespace

void mapPixelsToCodes(const std::uint8_t *pixels, int count, int bytesPerPixel,
                      std::uint8_t *codes)
{
    assert(bytesPerPixel == 3 || bytesPerPixel == 4);
    if (count <= 0)
        return;
    if (bytesPerPixel == 4)
        mapFourBytePixels(pixels, count, codes);
    else
        mapThreeBytePixels(pixels, count, codes);
}

} // namespace colour
