// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/pipeline.h"
#include "conversion/result.h"

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace app {

// The colour mode the window converts with, kept in the user's settings (group
// "PanelColour"): the mode, the palette ("measured", "nominal" or a palette file's
// path) and whether the tone mapping runs. The defaults are the exact mode's.
struct PanelColourChoice {
    bool panel = false;
    QString palette = QStringLiteral("measured");
    bool tone = true;

    [[nodiscard]] static PanelColourChoice load();
    void save() const;

    // The conversion's colour options; an error names a palette file that cannot be read.
    [[nodiscard]] conversion::Result<conversion::PanelColour> toPanelColour() const;
    // toPanelColour(), with the measured inks in place of a palette file that has gone
    // since it was chosen (a warning names it).
    [[nodiscard]] conversion::PanelColour usable() const;
};

// "Цвет панели": the colour mode, the palette and the tone mapping. OK checks a palette
// file before it saves the choice.
class PanelColourDialog : public QDialog {
    Q_OBJECT
public:
    explicit PanelColourDialog(QWidget *parent = nullptr);

    [[nodiscard]] PanelColourChoice choice() const;

    void accept() override;

private:
    void choosePaletteFile();
    void updateEnabled();

    QComboBox *m_mode;
    QComboBox *m_palette;
    QLineEdit *m_paletteFile;
    QCheckBox *m_tone;
};

// An action "Цвет панели" that opens the dialog over `parent`.
[[nodiscard]] QAction *makePanelColourAction(QWidget *parent);

} // namespace app
