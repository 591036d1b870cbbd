// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette.h"

#include "simd_dispatch.h"

#include <algorithm>
#include <cassert>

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
void mapFourBytePixels(const std::uint8_t *pixels, int count, std::uint8_t *codes)
{
    mapPixels<4>(pixels, count, codes);
}

PALIMAR_VECTOR_CLONES
void mapThreeBytePixels(const std::uint8_t *pixels, int count, std::uint8_t *codes)
{
    mapPixels<3>(pixels, count, codes);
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
