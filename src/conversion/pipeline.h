// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/ink_dither.h"
#include "colour/ink_palette.h"
#include "colour/pixel_view.h"
#include "colour/threshold_dither.h"
#include "frame_buffer.h"

#include <string>
#include <string_view>

namespace conversion {

// The three ways into a conversion. They differ in how they poll the stop request,
// how often they report progress, and whether they encode in one pass or two.
// Progress is (row + 1, 1600) after a row, at the entry's cadence.
enum class Entry {
    // A file the operator chose. The stop request is tested before every pair; once
    // seen, the remaining pairs and rows are skipped but the row loop still reports
    // progress after rows 0, 10, ..., 1590, so the bar ends at 1591.
    File,
    // A file named by a caller (the downloaded photo). The stop request is tested
    // before every row and ends the encoding; progress after every row.
    Named,
    // The browser snapshot. Left half, then right half, each with progress after
    // every row (1..1600 twice); never stopped; the halves come back in the panel's
    // display colours and the listing covers both.
    Snapshot,
};

// Reductions run in this fixed order, each on the output of the one before.
struct Reductions {
    bool floydSteinberg = false;
    bool riemersma = true;
    bool ordered = false;
    bool random = false;
};

// How the picture's colours become the panel's six codes.
enum class ColourMode {
    // The reductions work per channel towards the corners of the RGB cube, then each
    // pixel takes the nearest nominal colour: the frames of every earlier version.
    Exact,
    // The picture's tones are brought into the inks' range and each pixel is matched
    // to the ink that looks nearest as the panel really shows it, the error diffused
    // onto the inks (InkDither). The reductions choose the method: Floyd-Steinberg
    // first, else the twelve-neighbour table, else ordered, else random; none: the
    // nearest ink alone.
    Panel,
};

struct PanelColour {
    ColourMode mode = ColourMode::Exact;
    colour::InkPalette palette = colour::measuredInks();
    colour::ToneSettings tone;
    colour::InkDistance distance = colour::InkDistance::Oklab;
};

struct ConversionOptions {
    Reductions reductions;
    bool blackAndWhite = false;
    bool listing = false; // build the listing text ("Кратко" unchecked)
    PanelColour colour;
};

// The InkDither settings that `options` ask for in the panel mode.
[[nodiscard]] colour::InkDitherSettings inkDitherSettings(const ConversionOptions &options);

// What a conversion tells the outside while it runs. Called on the thread that runs
// the conversion; an implementation that shows things in a window must hand over.
class ConversionObserver {
public:
    virtual ~ConversionObserver() = default;
    // One of the pipeline's status texts: "FloydSteinberg преобразование" before that
    // reduction, "Разрезаем на 2  (1/2)" after the turn, "Разрезаем на 2  (2/2)"
    // before the Snapshot entry's right half. Loading ("Открываем картинку") is the
    // caller's to report.
    virtual void statusChanged(std::string_view text) { (void)text; }
    // Progress bar maximum and position, at the entry's cadence.
    virtual void progressChanged(int position, int maximum) { (void)position; (void)maximum; }
    // Polled where the entry polls the stop request; true stops the encoding.
    virtual bool stopRequested() { return false; }
};

struct ConversionResult {
    // The working picture after reductions and the turn (Image1); in the panel mode
    // painted in the palette's colours once encoded.
    colour::Image upright;
    // The Snapshot entry's halves, painted in the panel's display colours (the
    // palette's colours in the panel mode). Empty after
    // the other entries, whose halves are columns of `upright` as they stand: nothing
    // is copied for callers that never show them. halfView gives either kind.
    colour::Image paintedLeftHalf;
    colour::Image paintedRightHalf;
    std::string listing;  // empty unless options.listing; ends in "};"
    bool stopped = false; // the stop request cut the encoding short
};

enum class Half { Left, Right };

// The half shown as Image2 (Left) or Image3 (Right), kUprightWidth / 2 x
// kUprightHeight: the painted half after a Snapshot run, else a window onto the
// half's columns of `result.upright` (stride of the whole picture). Points into
// `result`: valid while its pictures are neither moved nor changed.
[[nodiscard]] colour::PixelView halfView(ConversionResult &result, Half half);

// Whether the canvas handed to convertCanvas still needs its reductions, or has had
// them already, row by row as it was drawn (RowReductions; only where
// RowReductions::coverAll).
enum class CanvasReductions { ToRun, Done };

// Runs the pipeline from the fitted canvas (1600 x 1200 or 1200 x 1600) to `data`,
// which is grown to kFrameBytes if needed and overwritten pair by pair: a stopped run
// leaves the old bytes after the stop point. The canvas becomes the run's working
// picture (reduced in place, turned upright, kept as result.upright): move it in
// unless the caller still needs the original. Runs on the calling thread.
[[nodiscard]] ConversionResult convertCanvas(colour::Image canvas, Entry entry,
                                             const ConversionOptions &options, FrameBuffer &data,
                                             ConversionObserver &observer,
                                             colour::ThresholdRandom &random,
                                             CanvasReductions reductions = CanvasReductions::ToRun);

} // namespace conversion
