// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ink_matcher.h"
#include "ink_palette.h"
#include "ink_targets.h"
#include "pixel_view.h"
#include "riemersma_dither.h"
#include "threshold_dither.h"
#include "tone_map.h"


namespace colour {

// Error diffusion weights for a left-to-right row; rows run serpentine, mirrored on
// right-to-left rows. Every entry points forward: to the right on its row (dy 0) or
// to one of the next two rows, at most two columns away; the weights add up to 1, so
// the mean colour is kept.
inline constexpr std::array<KernelEntry, 4> kFloydSteinbergWeights{{
    {1, 0, 7.0f / 16}, {-1, 1, 3.0f / 16}, {0, 1, 5.0f / 16}, {1, 1, 1.0f / 16},
}};

// The twelve-neighbour table of the exact mode's serpentine reduction (ErrorKernel)
// without its two entries that point back; the other ten add up to 1.
inline constexpr std::array<KernelEntry, 10> kTwelveNeighbourWeights{{
    {1, 0, 0.25f},  {-1, 1, 0.25f}, {0, 1, 0.2f},   {1, 1, 0.1f},
    {2, 0, 0.05f},  {-2, 1, 0.05f}, {-1, 2, 0.03f}, {0, 2, 0.03f},
    {1, 2, 0.02f},  {2, 1, 0.02f},
}};

enum class InkMethod {
    FloydSteinberg, // serpentine Floyd-Steinberg
    TwelveNeighbour, // serpentine, the exact mode's twelve-neighbour table
    Ordered,        // 8 x 8 Bayer offsets before the nearest ink
    Random,         // random offsets before the nearest ink
    Nearest,        // the nearest ink, no dithering
};

struct InkDitherSettings {
    InkMethod method = InkMethod::TwelveNeighbour;
    InkSet inks = InkSet::All;
    InkDistance distance = InkDistance::Oklab;
    ToneSettings tone;
};

// Reduces the picture in place to the palette's inks: each pixel's working colour (its
// colour after the tone tables, in linear light, plus the error diffused onto it,
// clamped into the matcher's box) becomes the nearest ink, and what that ink misses
// of the working colour is diffused on. Each pixel is written as its ink's nominal
// colour (PanelPalette), so mapPixelsToCodes gives the ink's colour code. The fourth
// byte of a 4-byte pixel is kept. `random` is used by InkMethod::Random only.
void InkDither(PixelView picture, const InkPalette &palette, const InkDitherSettings &settings,
               ThresholdRandom &random);

} // namespace colour
