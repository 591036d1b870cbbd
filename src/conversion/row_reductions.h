// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/pixel_view.h"
#include "colour/riemersma_dither.h"
#include "colour/threshold_dither.h"

#include <optional>

namespace conversion {

struct ConversionOptions;

// The exact colour mode's reductions that follow Floyd-Steinberg (twelve-neighbour,
// ordered, random, in that order) run on a canvas whose rows become final one after
// another from the top, while the rest of it is still being drawn: each works top to
// bottom and a row's result depends only on the rows above it, so the pixels come out
// as if each had run over the finished canvas in turn. Lets a loader's thread reduce
// the rows it has drawn while the decoder reads the next ones.
class RowReductions {
public:
    // Whether RowReductions does every reduction `options` ask for: the exact colour
    // mode without Floyd-Steinberg (which runs over the whole canvas first).
    [[nodiscard]] static bool coverAll(const ConversionOptions &options);

    // `random` (the ordered and random thresholds' generator) must outlive this.
    RowReductions(const ConversionOptions &options, colour::ThresholdRandom &random);

    // Rows [0, endRow) of `canvas` are final: reduces those not reduced yet, in place.
    // Every call gets the same canvas (the same pixels); endRow at most its height.
    // Allocates only at the first call.
    void reduceRowsBefore(colour::PixelView canvas, int endRow);

private:
    bool m_riemersma = false;
    bool m_ordered = false;
    bool m_random = false;
    bool m_blackAndWhite = false;
    colour::ThresholdRandom &m_generator;
    std::optional<colour::RiemersmaScan> m_riemersmaScan;
    colour::PixelView m_canvas;
    int m_nextRow = 0;
};

} // namespace conversion
