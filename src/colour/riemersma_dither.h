// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "palette.h"
#include "pixel_view.h"

#include <array>

namespace colour {

// Error waiting to be added to one pixel.
struct TError {
    float R = 0;
    float G = 0;
    float B = 0;
};

struct KernelEntry {
    int dx; // for a left-to-right row; mirrored on right-to-left rows
    int dy;
    float weight;
};

// Twelve-neighbour diffusion weights (they add up to 1.02). Entry 10 lands on a pixel
// already visited and entry 11 points upward: both are kept so the table reads as
// designed, and neither changes a pixel.
inline constexpr std::array<KernelEntry, 12> ErrorKernel{{
    {1, 0, 0.25f},  {-1, 1, 0.25f}, {0, 1, 0.2f},   {1, 1, 0.1f},
    {2, 0, 0.05f},  {-2, 1, 0.05f}, {-1, 2, 0.03f}, {0, 2, 0.03f},
    {1, 2, 0.02f},  {2, 1, 0.02f},  {-1, 0, 0.01f}, {0, -1, 0.01f},
}};

// All three channels 255 when (R + G + B) div 3 > 128, else all 0.
[[nodiscard]] Rgb QuantiseMono(Rgb adjusted);
// Each channel 255 when above 118, else 0.
[[nodiscard]] Rgb QuantiseChannels(Rgb adjusted);

// Serpentine error diffusion over ErrorKernel in place: even rows left to right, odd
// rows right to left. Each channel becomes 0 or 255 (above 118 after adding its
// waiting error), or with blackAndWhite every pixel black or white by QuantiseMono.
// The results are those of forming every sum and product in double and rounding
// only when a value is stored into the single-precision error rows and when the
// adjusted channel is rounded half to even (the same on every machine: where the
// processor has a fused multiply-add the routine uses it, which provably rounds the
// same). The fourth byte of a 4-byte pixel is neither read nor written. Does
// nothing to an empty picture. Allocates two sets of error rows per call.
void RiemersmaDither(PixelView picture, bool blackAndWhite);

} // namespace colour
