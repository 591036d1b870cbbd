// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pixel_view.h"

#include <cstdint>

namespace colour {

// Uniform draws 0..255 for the random threshold. Deterministic for a given seed so a
// frame can be reproduced; not thread-safe: one generator per thread of work.
class ThresholdRandom {
public:
    explicit ThresholdRandom(std::uint64_t seed);
    std::uint8_t next();

    // One generator for the whole process, seeded once from the clock at first use,
    // so that draws run on from one conversion to the next.
    static ThresholdRandom &process();

private:
    std::uint64_t m_state = 0;
};

enum ThresholdMode : int { kOrderedThreshold = 0, kRandomThreshold = 1 };

// mode 0: 4 x 4 ordered matrix; mode 1: a fresh draw for every channel of every pixel;
// any other mode leaves the pixels as they are. The fourth byte is never touched.
// `random` is used by mode 1 only.
void ThresholdDither(PixelView picture, int mode, ThresholdRandom &random);

} // namespace colour
