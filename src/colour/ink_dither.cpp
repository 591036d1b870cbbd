// SPDX-License-Identifier: GPL-3.0-or-later
#include "ink_dither.h"

#include <algorithm>
#include <vector>

namespace colour {

namespace {

constexpr int kPad = 2; // kernel reach beyond either end of a row

struct Working {
    float r, g, b;
};

// The rows of error waiting for the current row and the next two, each with kPad
// spare pixels at either end.
class ErrorRows {
public:
    explicit ErrorRows(int width) : m_width(width)
    {
        for (std::vector<Working> &row : m_rows)
            row.assign(std::size_t(width) + std::size_t(2 * kPad), Working{0, 0, 0});
    }
    Working *row(int dy) { return m_rows[std::size_t((m_first + dy) % 3)].data() + kPad; }
    void advance()
    {
        std::fill(m_rows[std::size_t(m_first)].begin(), m_rows[std::size_t(m_first)].end(), Working{0, 0, 0});
        m_first = (m_first + 1) % 3;
    }

private:
    int m_width;
    int m_first = 0;
    std::array<std::vector<Working>, 3> m_rows;
};

struct PixelContext {
    const ToneTables &tone;
    const InkTargets *targets; // when set, in place of the tone tables
    const InkMatcher &matcher;
    std::array<Working, kInkCount> inks;
};

inline Working toneOf(const std::uint8_t *p, const PixelContext &context)
{
    if (context.targets) {
        const LinearRgb t = (*context.targets)(p[2], p[1], p[0]);
        return {t.red, t.green, t.blue};
    }
    const ToneTables &tone = context.tone;
    Working c{tone.red[p[2]], tone.green[p[1]], tone.blue[p[0]]};
    if (tone.saturation != 1) {
        const float y = 0.2126729f * c.r + 0.7151522f * c.g + 0.0721750f * c.b;
        c = {y + tone.saturation * (c.r - y), y + tone.saturation * (c.g - y), y + tone.saturation * (c.b - y)};
    }
    return c;
}

inline void writeInk(std::uint8_t *p, int ink)
{
    const Rgb &nominal = PanelPalette[std::size_t(ink)];
    p[0] = nominal.blue;
    p[1] = nominal.green;
    p[2] = nominal.red;
}

inline int matchInk(const InkMatcher &matcher, Working &w)
{
    const LinearRgb clamped = matcher.clampToBox({w.r, w.g, w.b});
    w = {clamped.red, clamped.green, clamped.blue};
    return matcher.nearestInBox(clamped);
}

// One routine per kernel, so that its entries are constants of the inner loop.
template <const auto &Kernel>
void diffuse(PixelView picture, const PixelContext &context)
{
    ErrorRows errors(picture.width);
    for (int y = 0; y < picture.height; ++y) {
        const bool backwards = y % 2 == 1;
        const int step = backwards ? -1 : 1;
        std::uint8_t *row = picture.row(y);
        Working *rows[3] = {errors.row(0), errors.row(1), errors.row(2)};
        for (int i = 0; i < picture.width; ++i) {
            const int x = backwards ? picture.width - 1 - i : i;
            std::uint8_t *p = row + std::ptrdiff_t(x) * picture.bytesPerPixel;
            Working w = toneOf(p, context);
            const Working &waiting = rows[0][x];
            w = {w.r + waiting.r, w.g + waiting.g, w.b + waiting.b};
            const int ink = matchInk(context.matcher, w);
            const Working &shown = context.inks[std::size_t(ink)];
            const Working e{w.r - shown.r, w.g - shown.g, w.b - shown.b};
            for (const KernelEntry &k : Kernel) {
                Working &target = rows[k.dy][x + k.dx * step];
                target.r += e.r * k.weight;
                target.g += e.g * k.weight;
                target.b += e.b * k.weight;
            }
            writeInk(p, ink);
        }
        errors.advance();
    }
}

// Offsets before matching: an 8 x 8 Bayer matrix or random draws, spread over the
// distance from black to white ink.
void offsetAndMatch(PixelView picture, InkMethod method, const PixelContext &context, ThresholdRandom &random)
{
    static constexpr std::array<std::uint8_t, 64> kBayer{
        0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
        6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
        49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};
    constexpr float kSpreadOfRange = 0.5f;
    const Working &black = context.inks[kBlackInk];
    const Working &white = context.inks[kWhiteInk];
    const Working spread{kSpreadOfRange * (white.r - black.r), kSpreadOfRange * (white.g - black.g),
                         kSpreadOfRange * (white.b - black.b)};
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t *row = picture.row(y);
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t *p = row + std::ptrdiff_t(x) * picture.bytesPerPixel;
            float t = 0;
            if (method == InkMethod::Ordered)
                t = (kBayer[std::size_t((y % 8) * 8 + x % 8)] + 0.5f) / 64 - 0.5f;
            else if (method == InkMethod::Random)
                t = (random.next() + 0.5f) / 256 - 0.5f;
            Working w = toneOf(p, context);
            w = {w.r + t * spread.r, w.g + t * spread.g, w.b + t * spread.b};
            writeInk(p, matchInk(context.matcher, w));
        }
    }
}

} // namespace

void InkDither(PixelView picture, const InkPalette &palette, const InkDitherSettings &settings,
               ThresholdRandom &random)
{
    if (picture.empty())
        return;
    const ToneTables tone = makeToneTables(picture, palette, settings.tone);
    const std::shared_ptr<const InkMatcher> matcher = InkMatcher::shared(palette, settings.inks, settings.distance);
    std::shared_ptr<const InkTargets> targets;
    if (settings.tone.automatic && settings.tone.method == ToneMethod::Balanced)
        targets = InkTargets::shared(palette, settings.inks, settings.tone.balance);
    PixelContext context{tone, targets.get(), *matcher, {}};
    for (int ink = 0; ink < kInkCount; ++ink) {
        const LinearRgb &c = palette.inks[std::size_t(ink)];
        context.inks[std::size_t(ink)] = {c.red, c.green, c.blue};
    }
    if (settings.method == InkMethod::FloydSteinberg)
        diffuse<kFloydSteinbergWeights>(picture, context);
    else if (settings.method == InkMethod::TwelveNeighbour)
        diffuse<kTwelveNeighbourWeights>(picture, context);
    else
        offsetAndMatch(picture, settings.method, context, random);
}

} // namespace colour
