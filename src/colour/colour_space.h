// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace colour {

// Linear-light sRGB, 1 for each channel of a perfect white (D65).
struct LinearRgb {
    float red = 0;
    float green = 0;
    float blue = 0;
};

// A point of a perceptual space (OKLab or CIELAB): lightness and two opponent axes.
struct Lab {
    double L = 0;
    double a = 0;
    double b = 0;
};

// The sRGB transfer curve for one 8-bit channel, as a table.
[[nodiscard]] const std::array<float, 256> &srgbToLinearTable();
[[nodiscard]] double srgbToLinear(double encoded); // 0..1 in, 0..1 out
[[nodiscard]] double linearToSrgb(double linear);  // 0..1 in (clamped), 0..1 out
[[nodiscard]] std::uint8_t linearToSrgb8(double linear);

// CIE XYZ (Y = 1 for a perfect white, D65) to linear sRGB; may leave 0..1.
[[nodiscard]] LinearRgb xyzToLinear(double x, double y, double z);

[[nodiscard]] double luminance(const LinearRgb &c);
// CIE L* (0..100) of a relative luminance, and back.
[[nodiscard]] double lightnessOf(double y);
[[nodiscard]] double luminanceOf(double lightness);

[[nodiscard]] Lab toOklab(const LinearRgb &c);
[[nodiscard]] Lab toCielab(const LinearRgb &c); // D65 white

// Squared Euclidean distance (OKLab, or CIE76 on CIELAB).
[[nodiscard]] double distanceSquared(const Lab &p, const Lab &q);
// CIEDE2000 colour difference of two CIELAB colours.
[[nodiscard]] double ciede2000(const Lab &p, const Lab &q);

} // namespace colour
