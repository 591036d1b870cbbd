// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour_space.h"
#include "ink_palette.h"
#include "pixel_view.h"

#include <array>

namespace colour {

// How a picture's tones are brought into the paper's range.
struct ToneSettings {
    // Off: the picture's colours are aimed at as they stand; what the inks cannot show
    // is clipped by the diffusion.
    bool automatic = true;
    // How far the picture is scaled down (in linear light) towards fitting its
    // lightest percentile onto the paper white: 0 keeps its light levels (what lies
    // above the paper is compressed under the shoulder), 1 scales it to fit. Between
    // the two, a viewer who adapts to the paper and one who does not both see it well.
    float strength = 0.6f;
    // Where the soft shoulder starts, as a share of the paper white.
    float knee = 0.6f;
    // Chroma gain after the mapping, so that colours the inks can show stay vivid in
    // the narrower range; 1 leaves it.
    float saturation = 1.3f;
    // Percentiles (0..100) of the picture's luminance taken as its darkest and
    // lightest: the darkest lands on the black ink at full strength, the lightest on
    // the paper white.
    float darkPercentile = 0.5f;
    float lightPercentile = 99.5f;
};

// The tone mapping of one picture, on relative luminance (linear light, 1 for a
// perfect white): monotone, from [0, 1] onto [black, white], the inks' luminances.
class ToneCurve {
public:
    // `dark` and `light` are the picture's percentiles.
    ToneCurve(double dark, double light, double black, double white, const ToneSettings &settings);

    // Measures the picture's percentiles (on a sample of its pixels).
    [[nodiscard]] static ToneCurve forPicture(PixelView picture, const InkPalette &palette,
                                              const ToneSettings &settings);

    [[nodiscard]] double operator()(double luminance) const;

private:
    // Share of the ink range (0..1) before the shoulder.
    double share(double luminance) const;

    double m_black;
    double m_white;
    double m_darkOffset; // luminance taken away first
    double m_scale;      // luminance to share of the paper white
    double m_knee;
    double m_lightestShare; // where the lightest percentile lands before the shoulder
};

// Per 8-bit channel value, the working colour's channel in linear light: the tone
// curve applied as if to a grey of that value, the result placed between the black
// and white inks' channel values by its share of their luminance range. Without automatic tone, the value's plain linear light.
struct ToneTables {
    std::array<float, 256> red;
    std::array<float, 256> green;
    std::array<float, 256> blue;
    float saturation = 1;
};

[[nodiscard]] ToneTables makeToneTables(PixelView picture, const InkPalette &palette,
                                        const ToneSettings &settings);

} // namespace colour
