// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pixel_view.h"

#include <cstdint>

namespace colour {

// Uniform draws 0..255 for the random threshold (splitmix64, eight draws from each
// 64-bit output). Deterministic for a given seed so a frame can be reproduced; not
// thread-safe: one generator per thread of work.
class ThresholdRandom {
public:
    explicit ThresholdRandom(std::uint64_t seed);
    std::uint8_t next()
    {
        if (m_buffered == 0) {
            m_buffer = nextWord();
            m_buffered = 8;
        }
        const auto draw = std::uint8_t(m_buffer);
        m_buffer >>= 8;
        --m_buffered;
        return draw;
    }

    // One generator for the whole process, seeded once from the clock at first use,
    // so that draws run on from one conversion to the next.
    static ThresholdRandom &process();

private:
    std::uint64_t nextWord();

    std::uint64_t m_state = 0;
    std::uint64_t m_buffer = 0; // draws not yet handed out, lowest byte first
    int m_buffered = 0;
};

enum ThresholdMode : int { kOrderedThreshold = 0, kRandomThreshold = 1 };

// mode 0: each channel becomes 255 when above the threshold of its position in a 4 x 4
// ordered (Bayer) matrix, else 0. mode 1: for red, green, then blue, a fresh draw r;
// the channel becomes 255 when r is below it, else 0. Any other mode leaves the
// pixels as they are. The fourth byte is never touched. `random` is used by mode 1
// only.
void ThresholdDither(PixelView picture, int mode, ThresholdRandom &random);

// ThresholdDither of rows [firstRow, endRow) only, each row with the threshold of its
// place in the whole picture: doing a picture's rows in order, a few at a time, draws
// the same numbers and gives the same pixels as doing it whole.
void ThresholdDitherRows(PixelView picture, int firstRow, int endRow, int mode, ThresholdRandom &random);

} // namespace colour
