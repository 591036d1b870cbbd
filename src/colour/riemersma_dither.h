// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "palette.h"
#include "pixel_view.h"

#include <array>
#include <vector>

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

namespace detail {

// The error the scan carries from row to row: for the row being scanned and the one
// below it, alternately, per channel what waits for each column and what each column
// gave (with two zero columns either side).
struct RiemersmaErrorRows {
    struct Channel {
        std::vector<float> waiting;
        std::vector<float> given;
    };
    explicit RiemersmaErrorRows(int width);
    std::array<Channel, 3> rows[2];
};

} // namespace detail

// RiemersmaDither a few rows at a time, for a picture whose rows become final one
// after another from the top: scanning up to row a, then up to b, ..., then to the
// height changes the pixels exactly as RiemersmaDither of the finished picture would.
// Only the rows scanned are read or written. Allocates its error rows once, here; the
// picture must outlive the scan.
class RiemersmaScan {
public:
    RiemersmaScan(PixelView picture, bool blackAndWhite);

    // Dithers rows [nextRow(), endRow); endRow is at most the height. Nothing happens
    // when endRow <= nextRow().
    void scanRowsBefore(int endRow);
    int nextRow() const { return m_nextRow; }

private:
    PixelView m_picture;
    bool m_blackAndWhite = false;
    int m_nextRow = 0;
    detail::RiemersmaErrorRows m_errors;
};

} // namespace colour
