// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette.h"

#include "simd_dispatch.h"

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
// nearest entry minimises the part that is linear in p. Every value fits an int32,
// so the comparison (and with it every tie) comes out as in NearestPanelColour.
struct LinearScore {
    std::int32_t offset; // |c|^2
    std::int32_t red;    // -2 c.red
    std::int32_t green;
    std::int32_t blue;
};

constexpr LinearScore linearScore(const Rgb &c)
{
    return {c.red * c.red + c.green * c.green + c.blue * c.blue, -2 * c.red, -2 * c.green,
            -2 * c.blue};
}

// Entry 0 is black, whose score is 0 for every pixel: it seeds the search.
static_assert(PanelPalette[0].red == 0 && PanelPalette[0].green == 0 && PanelPalette[0].blue == 0);
constexpr LinearScore kScore1 = linearScore(PanelPalette[1]);
constexpr LinearScore kScore2 = linearScore(PanelPalette[2]);
constexpr LinearScore kScore3 = linearScore(PanelPalette[3]);
constexpr LinearScore kScore4 = linearScore(PanelPalette[4]);
constexpr LinearScore kScore5 = linearScore(PanelPalette[5]);

inline std::int32_t score(const LinearScore &s, std::int32_t r, std::int32_t g, std::int32_t b)
{
    return s.offset + s.red * r + s.green * g + s.blue * b;
}

// Branch-free so the loops below vectorise; entries in table order with a strict
// comparison, as the scalar routine does.
inline std::uint8_t nearestCode(std::int32_t r, std::int32_t g, std::int32_t b)
{
    std::int32_t best = 0;
    std::int32_t code = 0;
    const auto consider = [&](const LinearScore &s, std::int32_t entryCode) {
        const std::int32_t d = score(s, r, g, b);
        const bool closer = d < best;
        best = closer ? d : best;
        code = closer ? entryCode : code;
    };
    consider(kScore1, paletteCode(1));
    consider(kScore2, paletteCode(2));
    consider(kScore3, paletteCode(3));
    consider(kScore4, paletteCode(4));
    consider(kScore5, paletteCode(5));
    return std::uint8_t(code);
}

// One loop per pixel size: with the size a constant GCC turns the byte gathers into
// vector shuffles.
template <int BytesPerPixel>
void mapPixels(const std::uint8_t *pixels, int count, std::uint8_t *codes)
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
