// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/pixel_view.h"
#include "intake/panel_picture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace intake {

// Draws a picture that arrives one row at a time, top to bottom, into the target
// rectangle of a Placement, clipped to the canvas, every pixel of it (fourth byte 0xFF)
// once the last needed row is added; canvas pixels outside the rectangle are left
// alone. Each axis is resampled on its own:
// - reduced: a canvas pixel is the mean of the source pixels it covers, a source pixel
//   that is only partly covered counting by the exact share it has;
// - enlarged: bilinear interpolation between the two nearest pixel centres, edges
//   repeated;
// - same size: pixels are copied unchanged.
// Only the rows that one canvas row still needs are kept, never the whole picture.
class StreamingResampler {
public:
    // `canvas` must have the placement's canvas size and outlive the resampler. Source
    // pixels have `bytesPerPixel` bytes: blue, green, red and, at 4, one that is ignored.
    StreamingResampler(int sourceWidth, int sourceHeight, const Placement &placement,
                       colour::Image &canvas, int bytesPerPixel = 4);

    // The source rows and columns that reach the canvas, end exclusive; the others
    // need not be decoded. Empty ranges when nothing of the picture is visible.
    int firstNeededRow() const { return m_neededRows.first; }
    int endNeededRow() const { return m_neededRows.end; }
    int firstNeededColumn() const { return m_neededColumns.first; }
    int endNeededColumn() const { return m_neededColumns.end; }

    // Takes source row `y`. Every needed row must come, in increasing order; other rows
    // are ignored. `pixels` holds the row's pixels starting at source column `firstColumn`, which is at most firstNeededColumn(), and reaches
    // at least to endNeededColumn(). The canvas rows are complete once the last needed
    // row has been added.
    void addRow(int y, const std::uint8_t *pixels, int firstColumn = 0);

    // `listener` hears, on the thread that adds the rows, each time more canvas rows are
    // final, top to bottom: rows [0, endRow) will not be written again, those above and
    // below the picture included. With every needed row added, or none needed, finish()
    // declares the whole canvas final. A listener may change the rows it was told of.
    void onRowsFinished(std::function<void(int endRow)> listener);
    // After the last needed row: the canvas is complete.
    void finish();

    // Source index ranges [first, end).
    struct Range {
        int first = 0;
        int end = 0;
    };

    // For each visible target index: which source pixels it takes, and with which
    // weights (summing to 1).
    struct AxisTaps {
        int firstTarget = 0;               // index into the scaled picture
        std::vector<int> firstSource;      // one entry a visible target
        std::vector<int> tapCount;         // one entry a visible target
        std::vector<int> weightOffset;     // into weights, one entry a visible target
        std::vector<float> weights;

        int targetCount() const { return int(firstSource.size()); }
        int lastSource(int i) const { return firstSource[i] + tapCount[i] - 1; }
    };

    // Taps for drawing `sourceSize` pixels onto `targetSize`, with target index 0 at
    // canvas position `offset`, keeping only targets on a canvas of `canvasSize`.
    static AxisTaps makeAxisTaps(int sourceSize, int targetSize, int offset, int canvasSize);

private:
    void accumulate(int slot, float weight, const std::uint8_t *pixels, bool overwrite);
    void emitRow(int target, int slot);
    void copyRow(int y, const std::uint8_t *pixels);
    void reportFinishedRows();

    colour::Image &m_canvas;
    AxisTaps m_columns;
    AxisTaps m_rows;
    Range m_neededRows;
    Range m_neededColumns;
    int m_canvasLeft = 0; // canvas column of the first visible target column
    int m_canvasTop = 0;  // canvas row of the first visible target row
    int m_bytesPerPixel = 4;
    bool m_copies = false; // same size on both axes: rows are copied, never summed
    std::size_t m_slotSize = 0; // floats: one a byte of the needed columns

    // Canvas rows in progress: [m_firstOpenTarget, m_nextTarget), each summing its
    // source rows in one slot of m_sums, the slots used in turn.
    int m_slotCount = 0;
    int m_firstOpenTarget = 0;
    int m_nextTarget = 0;
    std::vector<float> m_sums;

    std::function<void(int)> m_rowsFinished;
    int m_reportedRows = 0;
};

} // namespace intake
