// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot_trim.h"

namespace intake {

conversion::Status TrimSnapshot(QImage &Snapshot)
{
    // The edges are taken off each side: a 300 x 200 snapshot keeps 300 - 50 - 50 = 200 columns
    // and 200 - 80 - 20 = 100 rows.
    const int width = Snapshot.width() - kTrimLeft - kTrimRight;
    const int height = Snapshot.height() - kTrimTop - kTrimBottom;
    // At 90 x 90 the width is 90 - 100 = -10, so the error is returned and Snapshot keeps its old
    // pixels.
    if (width <= 0 || height <= 0) {
        return conversion::Error{
            QStringLiteral("Снимок браузера слишком мал (%1 x %2): обрезать нечего")
                .arg(Snapshot.width())
                .arg(Snapshot.height())
                .toStdString()};
    }
    // Only assigned after the size check, so a failed trim never touches the caller's image.
    Snapshot = Snapshot.copy(kTrimLeft, kTrimTop, width, height);
    return conversion::success();
}

} // namespace intake
