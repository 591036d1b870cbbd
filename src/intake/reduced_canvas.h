// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/pixel_view.h"
#include "colour/threshold_dither.h"
#include "conversion/pipeline.h"
#include "conversion/result.h"
#include "intake/panel_picture.h"

#include <QString>

namespace intake {

// A loaded canvas and whether its reductions are done.
struct LoadedCanvas {
    colour::Image canvas;
    conversion::CanvasReductions reductions = conversion::CanvasReductions::ToRun;
};

// LoadPanelPicture, with the reductions of `options` done on the canvas's rows as they
// are drawn, on the loading thread while the decoder reads on, wherever they can run
// row by row (conversion::RowReductions::coverAll): the reduced canvas is then the one
// convertCanvas would make from the plain canvas, and reductions says Done. Otherwise
// the canvas is returned as loaded, to be reduced by convertCanvas. `control`'s
// rowsFinished is taken over. `random` is drawn from as convertCanvas would.
[[nodiscard]] conversion::Result<LoadedCanvas> loadReducedCanvas(const QString &fileName, bool crop,
                                                                 colour::Rgb background, LoadControl control,
                                                                 const conversion::ConversionOptions &options,
                                                                 colour::ThresholdRandom &random);

} // namespace intake
