// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour_space.h"
#include "ink_palette.h"
#include "pixel_view.h"

#include <array>

namespace colour {

enum class ToneMethod { Balanced, Percentiles };

// How a picture's tones are brought into the paper's range.
struct ToneSettings {
    // Off: the picture's colours are aimed at as they stand; what the inks cannot show
    // is clipped by the diffusion.
    bool automatic = true;
    // Balanced: each colour aims at the mixture of inks that a viewer who adapts to the
    // paper and one who does not both see closest (InkTargets), `balance` weighing the
    // first. Percentiles: the picture's lightness is moved into the inks' range by the
    // curve below, then chroma is lifted.
    ToneMethod method = ToneMethod::Balanced;
    float balance = 0.626f;
    // How far the picture's lightness (CIE L*) moves from where it is towards its
    // darkest..lightest percentile spread evenly over the inks' black..white: 0 keeps
    // it (what lies above the paper is pressed under the shoulder), 1 fits it. Between
    // the two, a viewer who adapts to the paper and one who does not both see it well.
    float strength = 0.9f;
    // Where the soft shoulder starts, as a share of the inks' lightness range.
    float knee = 0.5f;
    // Chroma gain after the mapping, so that colours the inks can show stay vivid in
    // the narrower range; 1 leaves it.
    float saturation = 1.3f;
    // Percentiles (0..100) of the picture's luminance taken as its darkest and
    // lightest: at full strength they land on the black ink and the paper white.
    float darkPercentile = 0.5f;
    float lightPercentile = 99.5f;
};

// The tone mapping of one picture on relative luminance (linear light, 1 for a
// perfect white), worked in CIE L*: monotone, onto [black, white], the inks'
// luminances; the lightest percentile lands on the paper white.
class ToneCurve {
public:
    // All four are luminances; `dark` and `light` are the picture's percentiles.
    ToneCurve(double dark, double light, double black, double white, const ToneSettings &settings);

    // Measures the picture's percentiles (on a sample of its pixels).
    [[nodiscard]] static ToneCurve forPicture(PixelView picture, const InkPalette &palette,
                                              const ToneSettings &settings);

    [[nodiscard]] double operator()(double luminance) const;

private:
    // The lightness moved `strength` of the way to fitting, before the shoulder.
    double pressed(double lightness) const;

    double m_black; // the inks' lightnesses
    double m_white;
    double m_strength;
    double m_inputDark; // the picture's lightnesses fitted onto black and white
    double m_inputLight;
    double m_knee;     // lightness where the shoulder starts
    double m_lightest; // where the lightest percentile lands before the shoulder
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
