// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/reduced_canvas.h"

#include "conversion/row_reductions.h"

#include <utility>

namespace intake {

conversion::Result<LoadedCanvas> loadReducedCanvas(const QString &fileName, bool crop, colour::Rgb background,
                                                   LoadControl control,
                                                   const conversion::ConversionOptions &options,
                                                   colour::ThresholdRandom &random)
{
    // When any reduction cannot run row by row, none runs during loading, and the caller's
    // rowsFinished is cleared so it is never called.
    if (!conversion::RowReductions::coverAll(options)) {
        control.rowsFinished = nullptr;
        conversion::Result<colour::Image> canvas = LoadPanelPicture(fileName, crop, background, control);
        if (!canvas)
            return canvas.error();
        return LoadedCanvas{std::move(*canvas), conversion::CanvasReductions::ToRun};
    }
    conversion::RowReductions reductions(options, random);
    // Captures reductions by reference; it stays alive until after LoadPanelPicture returns, the
    // last point where the callback can run.
    control.rowsFinished = [&reductions](colour::PixelView canvas, int endRow) {
        reductions.reduceRowsBefore(canvas, endRow);
    };
    conversion::Result<colour::Image> canvas = LoadPanelPicture(fileName, crop, background, control);
    if (!canvas)
        return canvas.error();
    // A canvas turned after drawing was never passed on row by row: reduced whole here.
    reductions.reduceRowsBefore(canvas->view(), canvas->height());
    // Done tells the later conversion that these rows are already reduced.
    return LoadedCanvas{std::move(*canvas), conversion::CanvasReductions::Done};
}

} // namespace intake
