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
    return std::clamp(int(std::lround(std::sqrt(std::max(luminance, 0.0)) * (kBins - 1))), 0, kBins - 1);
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
    : m_black(lightnessOf(black)), m_white(lightnessOf(white)),
      m_strength(std::clamp(double(settings.strength), 0.0, 1.0))
{
    // Never spread: a picture darker than the paper keeps its lightest tones, one
    // lighter than the black ink its darkest.
    m_inputDark = std::min(lightnessOf(dark), m_black);
    m_inputLight = std::max(lightnessOf(light), m_white);
    m_knee = m_black + std::clamp(double(settings.knee), 0.0, 1.0) * (m_white - m_black);
    m_lightest = pressed(m_inputLight);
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

double ToneCurve::pressed(double lightness) const
{
    const double fitted = m_black + (m_white - m_black) * (lightness - m_inputDark) / (m_inputLight - m_inputDark);
    return lerp(lightness, fitted, m_strength);
}

double ToneCurve::operator()(double luminance) const
{
    const double l = pressed(lightnessOf(luminance));
    double out = std::max(l, m_black);
    if (l > m_knee) {
        if (m_lightest <= m_white) {
            out = std::min(l, m_white);
        } else {
            // Above the knee the lightnesses up to the lightest percentile's are pressed
            // into knee..white by 1 - (1 - t)^a, whose slope at the knee is 1 and at the
            // top 0.
            const double a = (m_lightest - m_knee) / (m_white - m_knee);
            const double t = std::min(1.0, (l - m_knee) / (m_lightest - m_knee));
            out = m_knee + (m_white - m_knee) * (1 - std::pow(1 - t, a));
        }
    }
    return luminanceOf(out);
}

ToneTables makeToneTables(PixelView picture, const InkPalette &palette, const ToneSettings &settings)
{
    const std::array<float, 256> &linear = srgbToLinearTable();
    ToneTables tables;
    // The balanced tone works on whole colours (InkTargets), not through these tables.
    if (!settings.automatic || settings.method == ToneMethod::Balanced) {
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
