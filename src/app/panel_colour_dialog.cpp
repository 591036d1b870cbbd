// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel_colour_dialog.h"

#include "conversion/palette_file.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <utility>

namespace app {

namespace {

// The stored values are these literal strings; save() writes exactly what load() compares against.
const QString kModeKey = QStringLiteral("PanelColour/mode");
const QString kPaletteKey = QStringLiteral("PanelColour/palette");
const QString kToneKey = QStringLiteral("PanelColour/tone");
const QString kPanel = QStringLiteral("panel");
const QString kExact = QStringLiteral("exact");
const QString kMeasured = QStringLiteral("measured");
const QString kNominal = QStringLiteral("nominal");
const QString kOff = QStringLiteral("off");
const QString kAuto = QStringLiteral("auto");
// Index 2 must match the third item added to the palette box in the constructor, which is "Из
// файла…".
constexpr int kFileEntry = 2; // the palette box's third entry: a file

} // namespace

PanelColourChoice PanelColourChoice::load()
{
    const QSettings store;
    PanelColourChoice choice;
    // Anything stored but "panel", including a missing key, loads as the exact mode.
    choice.panel = store.value(kModeKey, kExact).toString() == kPanel;
    const QString palette = store.value(kPaletteKey, kMeasured).toString();
    // An empty stored palette keeps the default "measured"; any other text is taken as it stands,
    // a path included.
    if (!palette.isEmpty())
        choice.palette = palette;
    // Tone mapping stays on for any value but "off", so a missing key loads as "auto", which is
    // on.
    choice.tone = store.value(kToneKey, kAuto).toString() != kOff;
    return choice;
}

void PanelColourChoice::save() const
{
    QSettings store;
    store.setValue(kModeKey, panel ? kPanel : kExact);
    store.setValue(kPaletteKey, palette);
    store.setValue(kToneKey, tone ? kAuto : kOff);
}

conversion::Result<conversion::PanelColour> PanelColourChoice::toPanelColour() const
{
    conversion::PanelColour colour;
    colour.mode = panel ? conversion::ColourMode::Panel : conversion::ColourMode::Exact;
    colour.tone.automatic = tone;
    // The palette string is converted to the file system's encoding before lookup, so a path with
    // non-ASCII letters reaches the file system intact; a lookup error is returned as it is.
    conversion::Result<colour::InkPalette> inks = conversion::paletteByName(QFile::encodeName(palette).toStdString());
    if (!inks)
        return inks.error();
    colour.palette = std::move(*inks);
    return colour;
}

conversion::PanelColour PanelColourChoice::usable() const
{
    conversion::Result<conversion::PanelColour> colour = toPanelColour();
    if (colour)
        return std::move(*colour);
    // The fallback keeps the chosen mode and tone and replaces only the palette with "measured".
    qWarning("%s; using the measured inks", colour.error().message.c_str());
    PanelColourChoice measured = *this;
    measured.palette = kMeasured;
    return std::move(*measured.toPanelColour());
}

PanelColourDialog::PanelColourDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Цвет панели"));
    setObjectName(QStringLiteral("PanelColourDialog"));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("cbColourMode"));
    // Index 0 is exact and 1 is panel; choice() and updateEnabled() read the mode by these
    // indices.
    m_mode->addItems({QStringLiteral("Точные цвета (как раньше)"), QStringLiteral("Как на панели")});
    m_palette = new QComboBox(this);
    m_palette->setObjectName(QStringLiteral("cbPalette"));
    m_palette->addItems({QStringLiteral("Измеренные краски"), QStringLiteral("Номинальные цвета"),
                         QStringLiteral("Из файла…")});
    m_paletteFile = new QLineEdit(this);
    m_paletteFile->setObjectName(QStringLiteral("edPaletteFile"));
    auto *browse = new QPushButton(QStringLiteral("…"), this);
    browse->setObjectName(QStringLiteral("butPaletteFile"));
    m_tone = new QCheckBox(QStringLiteral("Тоны в диапазон бумаги"), this);
    m_tone->setObjectName(QStringLiteral("cxTone"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_paletteFile, 1);
    fileRow->addWidget(browse);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Режим"), m_mode);
    form->addRow(QStringLiteral("Краски"), m_palette);
    form->addRow(QString(), fileRow);
    form->addRow(QString(), m_tone);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);

    const PanelColourChoice stored = PanelColourChoice::load();
    m_mode->setCurrentIndex(stored.panel ? 1 : 0);
    // A stored palette that is neither name selects the file entry and shows the stored text as
    // its path.
    if (stored.palette == kMeasured)
        m_palette->setCurrentIndex(0);
    else if (stored.palette == kNominal)
        m_palette->setCurrentIndex(1);
    else {
        m_palette->setCurrentIndex(kFileEntry);
        m_paletteFile->setText(stored.palette);
    }
    m_tone->setChecked(stored.tone);
    // This runs once before the signals are connected, so the enabled states match the stored
    // choice from the start.
    updateEnabled();

    // Setting the indices above emitted no handled change, because these connections did not exist
    // yet.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &PanelColourDialog::updateEnabled);
    connect(m_palette, &QComboBox::currentIndexChanged, this, &PanelColourDialog::updateEnabled);
    connect(browse, &QPushButton::clicked, this, &PanelColourDialog::choosePaletteFile);
    connect(buttons, &QDialogButtonBox::accepted, this, &PanelColourDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PanelColourDialog::reject);
}

PanelColourChoice PanelColourDialog::choice() const
{
    PanelColourChoice choice;
    choice.panel = m_mode->currentIndex() == 1;
    const int palette = m_palette->currentIndex();
    // Only the file entry reads the line edit, trimmed of surrounding spaces; with entries 0 and
    // 1, any text left in it is ignored.
    choice.palette = palette == 0 ? kMeasured : palette == 1 ? kNominal : m_paletteFile->text().trimmed();
    choice.tone = m_tone->isChecked();
    return choice;
}

void PanelColourDialog::accept()
{
    const PanelColourChoice chosen = choice();
    // The choice is checked before saving: if the palette cannot be resolved, the warning shows
    // and the dialog stays open with nothing saved.
    if (const auto colour = chosen.toPanelColour(); !colour) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(colour.error().message));
        return;
    }
    chosen.save();
    QDialog::accept();
}

void PanelColourDialog::choosePaletteFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Краски панели"), m_paletteFile->text(),
                                                      QStringLiteral("JSON (*.json);;* (*)"));
    // An empty name means the file dialog was cancelled, so the field and the entry keep their
    // values.
    if (file.isEmpty())
        return;
    m_paletteFile->setText(file);
    // Selecting the file entry emits currentIndexChanged, which runs updateEnabled() and enables
    // the path field.
    m_palette->setCurrentIndex(kFileEntry);
}

void PanelColourDialog::updateEnabled()
{
    const bool panel = m_mode->currentIndex() == 1;
    // Tone mapping applies only to the panel mode, so its box is disabled in the exact mode.
    m_tone->setEnabled(panel);
    m_paletteFile->setEnabled(m_palette->currentIndex() == kFileEntry);
}

QAction *makePanelColourAction(QWidget *parent)
{
    auto *action = new QAction(QStringLiteral("Цвет панели"), parent);
    action->setObjectName(QStringLiteral("actPanelColour"));
    // The dialog runs modally on the stack; the caller gets nothing back, because accept() has
    // already saved the choice.
    QObject::connect(action, &QAction::triggered, parent, [parent] {
        PanelColourDialog dialog(parent);
        dialog.exec();
    });
    return action;
}

} // namespace app
