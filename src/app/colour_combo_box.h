// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour/palette.h"

#include <QComboBox>

namespace app {

// A colour chooser: a list of named colours, each shown with a swatch.
class ColourComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColourComboBox(QWidget *parent = nullptr);

    void addColour(const QString &name, QColor colour);
    // Selects the first entry of that colour; does nothing when there is none.
    void setCurrentColour(QColor colour);
    [[nodiscard]] QColor currentColour() const;
    [[nodiscard]] colour::Rgb currentRgb() const;
};

} // namespace app
