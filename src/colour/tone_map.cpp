// SPDX-License-Identifier: GPL-3.0-or-later
#include "tone_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace colour {

namespace {

// One pixel in kSampleStep x kSampleStep is enough for percentiles.
constexpr int kSampleStep = 4;
constexpr int kBins = 4096; // histogram bins, even in the square root of luminance

double lerp(double from, double to, double t) { return from + (to - from) * t; }

int binOf(double luminance)
{
    return std::clamp(int(std::sqrt(std::max(luminance, 0.0)) * (kBins - 1) + 0.5), 0, kBins - 1);
}

double luminanceOfBin(int bin)
{
    const double root = double(bin) / (kBins - 1);
    return root * root;
}

// The luminance below which `percent` of the histogram lies.
double percentile(const std::vector<int> &histogram, int total, double percent)
{
    const double wanted = total * percent / 100;
    long seen = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        seen += histogram[std::size_t(bin)];
        if (seen > wanted)
            return luminanceOfBin(bin);
    }
    return 1;
}

} // namespace

ToneCurve::ToneCurve(double dark, double light, double black, double white, const ToneSettings &settings)
    : m_black(black), m_white(white), m_knee(std::clamp(double(settings.knee), 0.0, 0.99))
{
    const double strength = std::clamp(double(settings.strength), 0.0, 1.0);
    m_darkOffset = dark * strength;
    const double span = std::max(light - m_darkOffset, 1e-3);
    // Fitting would scale by white / span; only ever down, never up.
    const double fit = std::min(1.0, white / span);
    m_scale = std::pow(fit, strength) / white;
    m_lightestShare = span * m_scale;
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
            ++histogram[std::size_t(binOf(luminance({linear[p[2]], linear[p[1]], linear[p[0]]})))];
            ++total;
        }
    }
    const double black = luminance(palette.inks[kBlackInk]);
    const double white = luminance(palette.inks[kWhiteInk]);
    if (total == 0)
        return ToneCurve(0, 1, black, white, settings);
    return ToneCurve(percentile(histogram, total, settings.darkPercentile),
                     percentile(histogram, total, settings.lightPercentile), black, white, settings);
}

double ToneCurve::share(double luminance) const
{
    const double u = std::max(0.0, luminance - m_darkOffset) * m_scale;
    if (u <= m_knee || m_lightestShare <= 1)
        return std::min(u, 1.0);
    // Above the knee the shares up to the lightest percentile's are pressed into
    // knee..1 by 1 - (1 - t)^a, whose slope at the knee is 1 and at the top 0.
    const double a = (m_lightestShare - m_knee) / (1 - m_knee);
    const double t = std::min(1.0, (u - m_knee) / (m_lightestShare - m_knee));
    return m_knee + (1 - m_knee) * (1 - std::pow(1 - t, a));
}

double ToneCurve::operator()(double luminance) const
{
    return lerp(m_black, m_white, share(luminance));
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
        const double y = curve(linear[v]);
        const double share = std::clamp((y - blackY) / (whiteY - blackY), 0.0, 1.0);
        tables.red[v] = float(lerp(black.red, white.red, share));
        tables.green[v] = float(lerp(black.green, white.green, share));
        tables.blue[v] = float(lerp(black.blue, white.blue, share));
    }
    return tables;
}

} // namespace colour
