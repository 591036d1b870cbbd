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
    // 0: only what lies beyond the inks' black..white is compressed, softly; 1: the
    // picture's darkest..lightest percentile is spread over the whole ink range.
    float strength = 0.6f;
    // Where the soft shoulder starts, as a share of the ink range (1: a hard clip).
    float knee = 0.8f;
    // Chroma gain after the lightness mapping, so that colours the inks can show stay
    // vivid in the narrower range; 1 leaves it.
    float saturation = 1.3f;
    // Percentiles (0..100) of the picture's lightness taken as its darkest and lightest.
    float darkPercentile = 0.5f;
    float lightPercentile = 99.5f;
};

// The lightness mapping of one picture: CIE L* in, L* out.
class ToneCurve {
public:
    // Maps [dark, light] (the picture's percentiles) onto [black, white] (the inks').
    ToneCurve(double dark, double light, double black, double white, const ToneSettings &settings);

    // Measures the picture's percentiles (on a sample of its pixels).
    [[nodiscard]] static ToneCurve forPicture(PixelView picture, const InkPalette &palette,
                                              const ToneSettings &settings);

    [[nodiscard]] double operator()(double lightness) const;

    double inputDark() const { return m_inputDark; }
    double inputLight() const { return m_inputLight; }

private:
    double m_inputDark;
    double m_inputLight;
    double m_black;
    double m_white;
    double m_knee;
};

// Per 8-bit channel value, the working colour's channel in linear light: the tone
// curve applied as if to a grey of that value, placed between the black and white
// inks' channel values. Without automatic tone, the value's plain linear light.
struct ToneTables {
    std::array<float, 256> red;
    std::array<float, 256> green;
    std::array<float, 256> blue;
    float saturation = 1;
};

[[nodiscard]] ToneTables makeToneTables(PixelView picture, const InkPalette &palette,
                                        const ToneSettings &settings);

} // namespace colour
