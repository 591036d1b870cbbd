// SPDX-License-Identifier: GPL-3.0-or-later
#include "row_reductions.h"

#include "pipeline.h"

#include <cassert>

namespace conversion {

// Floyd-Steinberg needs the whole canvas first, so with it on, or in any other colour mode, the
// rows cannot all be reduced here and this gives false.
bool RowReductions::coverAll(const ConversionOptions &options)
{
    return options.colour.mode == ColourMode::Exact && !options.reductions.floydSteinberg;
}

RowReductions::RowReductions(const ConversionOptions &options, colour::ThresholdRandom &random)
    : m_riemersma(options.reductions.riemersma), m_ordered(options.reductions.ordered),
      m_random(options.reductions.random), m_blackAndWhite(options.blackAndWhite), m_generator(random)
{
}

void RowReductions::reduceRowsBefore(colour::PixelView canvas, int endRow)
{
    // The first call, made while no canvas is held yet, keeps the canvas and builds the
    // twelve-neighbour scan over it; that scan is the only allocation.
    if (m_nextRow == 0 && !m_canvas.pixels) {
        m_canvas = canvas;
        if (m_riemersma)
            m_riemersmaScan.emplace(canvas, m_blackAndWhite);
    }
    assert(canvas.pixels == m_canvas.pixels && canvas.height == m_canvas.height);
    assert(endRow <= canvas.height);
    // No row is reduced twice: after calls with endRow 10 and then 25, the second reduces rows 10
    // to 24 only, and a repeat of 25 returns here.
    if (endRow <= m_nextRow)
        return;
    if (m_riemersmaScan)
        m_riemersmaScan->scanRowsBefore(endRow);
    if (m_ordered)
        colour::ThresholdDitherRows(canvas, m_nextRow, endRow, colour::kOrderedThreshold, m_generator);
    if (m_random)
        colour::ThresholdDitherRows(canvas, m_nextRow, endRow, colour::kRandomThreshold, m_generator);
    m_nextRow = endRow;
}

} // namespace conversion
