// SPDX-License-Identifier: GPL-3.0-or-later
#include "colour_space.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace colour {

namespace {

constexpr double kPi = std::numbers::pi;

double degrees(double radians) { return radians * 180.0 / kPi; }
double radians(double degrees) { return degrees * kPi / 180.0; }

// Hue angle in degrees, 0..360.
double hueAngle(double b, double a)
{
    // atan2 of (0, 0) gives no useful angle, so a colour with no chroma is given hue 0.
    if (a == 0 && b == 0)
        return 0;
    const double h = degrees(std::atan2(b, a));
    // atan2 yields -180..180 degrees; negative angles are moved up, for example -90 becomes 270.
    return h < 0 ? h + 360 : h;
}

} // namespace

const std::array<float, 256> &srgbToLinearTable()
{
    // Built once, on the first call; entry v is srgbToLinear(v / 255), so entry 0 is 0 and entry
    // 255 is 1.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = float(srgbToLinear(v / 255.0));
        return t;
    }();
    return table;
}

double srgbToLinear(double encoded)
{
    // Below 0.04045 the curve is a straight line; above it, it is an offset power of 2.4. For
    // example, 0.5 maps to about 0.214.
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double linear)
{
    // Clamping first keeps pow away from negatives and keeps the result within 0..1, so
    // linearToSrgb8 stays within 0..255.
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

std::uint8_t linearToSrgb8(double linear)
{
    // Linear 1 gives 255, and anything above 1 also gives 255 because of the clamp.
    return std::uint8_t(std::lround(linearToSrgb(linear) * 255));
}

LinearRgb xyzToLinear(double x, double y, double z)
{
    // Out-of-gamut colours come out below 0 or above 1; they are not clamped here.
    return {float(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
            float(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z),
            float(0.0556434 * x - 0.2040259 * y + 1.0572252 * z)};
}

double luminance(const LinearRgb &c)
{
    // These weights are the Y row also used in toCielab; they sum to 1, so white has luminance 1.
    return 0.2126729 * c.red + 0.7151522 * c.green + 0.0721750 * c.blue;
}

double lightnessOf(double y)
{
    constexpr double kEpsilon = 216.0 / 24389.0;
    constexpr double kKappa = 24389.0 / 27.0;
    // For example, y = 1 gives 116 - 16 = 100, and y = 0.18 gives about 49.5; a negative y gives
    // 0.
    return y > kEpsilon ? 116 * std::cbrt(y) - 16 : kKappa * std::max(y, 0.0);
}

double luminanceOf(double lightness)
{
    constexpr double kKappa = 24389.0 / 27.0;
    // Both branches of lightnessOf meet at L* 8 (kKappa * 216 / 24389 = 8), so this threshold
    // inverts it exactly.
    if (lightness > 8)
        return std::pow((lightness + 16) / 116, 3);
    return std::max(lightness, 0.0) / kKappa;
}

Lab toOklab(const LinearRgb &c)
{
    // cbrt rather than pow keeps the negative sums from out-of-gamut input real, with their sign.
    const double l = std::cbrt(0.4122214708 * c.red + 0.5363325363 * c.green + 0.0514459929 * c.blue);
    const double m = std::cbrt(0.2119034982 * c.red + 0.6806995451 * c.green + 0.1073969566 * c.blue);
    const double s = std::cbrt(0.0883024619 * c.red + 0.2817188376 * c.green + 0.6299787005 * c.blue);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Lab toCielab(const LinearRgb &c)
{
    // X and Z are divided by the D65 white's X and Z; the white's Y is already 1.
    const double x = (0.4124564 * c.red + 0.3575761 * c.green + 0.1804375 * c.blue) / 0.95047;
    const double y = 0.2126729 * c.red + 0.7151522 * c.green + 0.0721750 * c.blue;
    const double z = (0.0193339 * c.red + 0.1191920 * c.green + 0.9503041 * c.blue) / 1.08883;
    const auto f = [](double t) {
        constexpr double kEpsilon = 216.0 / 24389.0;
        return t > kEpsilon ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116;
    };
    const double fx = f(x), fy = f(y), fz = f(z);
    // White (1, 1, 1) gives fx, fy and fz of about 1, so L is about 100 with a and b near 0.
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double distanceSquared(const Lab &p, const Lab &q)
{
    const double dL = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
    return dL * dL + da * da + db * db;
}

// Sharma, Wu and Dalal's formulation (2005), with its hue-angle conventions.
double ciede2000(const Lab &p, const Lab &q)
{
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    // g stretches the a axis of low-chroma colours: it is 0.5 at mean chroma 0 and tends to 0 as
    // chroma grows well past 25.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    const double h1 = hueAngle(p.b, a1), h2 = hueAngle(q.b, a2);

    const double dL = q.L - p.L;
    const double dC = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        // This takes the shorter way round the circle: h1 = 350 and h2 = 10 give 20, not -340.
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));

    const double lMean = (p.L + q.L) / 2;
    const double cMeanP = (c1p + c2p) / 2;
    double hMean = h1 + h2;
    if (c1p * c2p != 0) {
        // For hues more than 180 apart, the mean is taken across 0: 350 and 10 sum to 360, so the
        // mean is 0 rather than 180.
        if (std::abs(h1 - h2) <= 180)
            hMean /= 2;
        else
            hMean = hMean < 360 ? (hMean + 360) / 2 : (hMean - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(hMean - 30)) + 0.24 * std::cos(radians(2 * hMean))
                     + 0.32 * std::cos(radians(3 * hMean + 6)) - 0.20 * std::cos(radians(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cMeanP7 = std::pow(cMeanP, 7);
    const double rC = 2 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7)));
    const double l50 = (lMean - 50) * (lMean - 50);
    const double sL = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sC = 1 + 0.045 * cMeanP;
    const double sH = 1 + 0.015 * cMeanP * t;
    const double rT = -std::sin(radians(2 * dTheta)) * rC;
    const double tL = dL / sL, tC = dC / sC, tH = dH / sH;
    // The rT * tC * tH term is the only one that mixes the chroma and hue differences.
    return std::sqrt(tL * tL + tC * tC + tH * tH + rT * tC * tH);
}

} // namespace colour
