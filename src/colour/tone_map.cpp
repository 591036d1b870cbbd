// SPDX-License-Identifier: GPL-3.0-or-later
#include "tone_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace colour {

namespace {

// One pixel in kSampleStep x kSampleStep is enough for percentiles.
constexpr int kSampleStep = 4;
constexpr int kBinsPerUnit = 10; // histogram bins per unit of L*
constexpr int kBins = 100 * kBinsPerUnit + 1;

double lerp(double from, double to, double t) { return from + (to - from) * t; }

// Soft shoulder over [0, 2]: slope 1 at 0, slope 0 and value 1 at 2.
double shoulder(double t) { return t >= 2 ? 1 : t - t * t / 4; }

// The picture's lightness at `percent` of its histogram.
double percentile(const std::vector<int> &histogram, int total, double percent)
{
    const double wanted = total * percent / 100;
    long seen = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        seen += histogram[std::size_t(bin)];
        if (seen > wanted)
            return double(bin) / kBinsPerUnit;
    }
    return 100;
}

} // namespace

ToneCurve::ToneCurve(double dark, double light, double black, double white, const ToneSettings &settings)
    : m_black(black), m_white(white), m_knee(std::clamp(double(settings.knee), 0.0, 1.0))
{
    const double strength = std::clamp(double(settings.strength), 0.0, 1.0);
    m_inputDark = lerp(black, dark, strength);
    m_inputLight = std::max(lerp(white, light, strength), m_inputDark + 1);
}

ToneCurve ToneCurve::forPicture(PixelView picture, const InkPalette &palette, const ToneSettings &settings)
{
    const std::array<float, 256> &linear = srgbToLinearTable();
    std::vector<int> histogram(kBins, 0);
    int total = 0;
    for (int y = kSampleStep / 2; y < picture.height; y += kSampleStep) {
        const std::uint8_t *row = picture.row(y);
        for (int x = kSampleStep / 2; x < picture.width; x += kSampleStep) {
            const std::uint8_t *p = row + std::ptrdiff_t(x) * picture.bytesPerPixel;
            const double l = lightnessOf(luminance({linear[p[2]], linear[p[1]], linear[p[0]]}));
            ++histogram[std::size_t(std::clamp(int(l * kBinsPerUnit + 0.5), 0, kBins - 1))];
            ++total;
        }
    }
    const double black = lightnessOf(luminance(palette.inks[kBlackInk]));
    const double white = lightnessOf(luminance(palette.inks[kWhiteInk]));
    if (total == 0)
        return ToneCurve(0, 100, black, white, settings);
    return ToneCurve(percentile(histogram, total, settings.darkPercentile),
                     percentile(histogram, total, settings.lightPercentile), black, white, settings);
}

double ToneCurve::operator()(double lightness) const
{
    const double u = std::max(0.0, (lightness - m_inputDark) / (m_inputLight - m_inputDark));
    double s = u;
    if (u > m_knee)
        s = m_knee >= 1 ? 1 : m_knee + (1 - m_knee) * shoulder((u - m_knee) / (1 - m_knee));
    return m_black + (m_white - m_black) * s;
}

ToneTables makeToneTables(PixelView picture, const InkPalette &palette, const ToneSettings &settings)
{
    const std::array<float, 256> &linear = srgbToLinearTable();
    ToneTables tables;
    if (!settings.automatic) {
        tables.red = tables.green = tables.blue = linear;
        return tables;
    }
    tables.saturation = settings.saturation;
    const ToneCurve curve = ToneCurve::forPicture(picture, palette, settings);
    const LinearRgb &black = palette.inks[kBlackInk];
    const LinearRgb &white = palette.inks[kWhiteInk];
    const double blackY = luminance(black), whiteY = luminance(white);
    for (std::size_t v = 0; v < 256; ++v) {
        const double y = luminanceOf(curve(lightnessOf(linear[v])));
        const double share = std::clamp((y - blackY) / (whiteY - blackY), 0.0, 1.0);
        tables.red[v] = float(lerp(black.red, white.red, share));
        tables.green[v] = float(lerp(black.green, white.green, share));
        tables.blue[v] = float(lerp(black.blue, white.blue, share));
    }
    return tables;
}

} // namespace colour
