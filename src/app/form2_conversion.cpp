// SPDX-License-Identifier: GPL-3.0-or-later
// The three ways into a conversion: a file the operator picks (`N4Click`), a file a
// picture source names (`imPaint`) and a snapshot of the browser (`cxButton4Click`).
#include "form2.h"

#include "browser_host.h"
#include "colour_combo_box.h"
#include "conversion_job.h"
#include "image_bridge.h"
#include "intake/snapshot_trim.h"
#include "panel_colour_dialog.h"
#include "panel_view.h"
#include "picture_box.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QWebEngineView>

namespace app {
namespace {

constexpr const char *kOpeningStatus = QT_TRANSLATE_NOOP("app::TForm2", "Открываем картинку");
// Where the browser snapshot is written before it is loaded: a Windows bitmap in
// spite of its name, as the panel's tools have always called it.
constexpr const char *kSnapshotFile = "screenshot.png";

// The picture files the decoders read, as a name filter pattern.
constexpr const char *kPicturePatterns = "*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.webp *.svg *.ico *.heic *.heif *.avif";

// Starts on all pictures, in the folder the last picture came from.
QString chooseWithOpenDialog(QWidget *parent, QString &lastFolder)
{
    QFileDialog OpenDialog1(parent);
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    OpenDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1.setNameFilters({TForm2::tr("Все картинки (%1)").arg(QLatin1String(kPicturePatterns)),
                                QStringLiteral("*.bmp"), TForm2::tr("Все файлы (*)")});
    if (!lastFolder.isEmpty())
        OpenDialog1.setDirectory(lastFolder);
    if (OpenDialog1.exec() != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty())
        return {};
    QString chosen = OpenDialog1.selectedFiles().constFirst();
    lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

} // namespace

bool TForm2::conversionRunning() const
{
    return m_job->running();
}

bool TForm2::refuseWhileRunning()
{
    if (!m_job->running())
        return false;
    setStatusText(tr(kBusyStatus));
    return true;
}

void TForm2::N4Click()
{
    if (refuseWhileRunning())
        return;
    flstop = false;
    setStatusText(tr(kOpeningStatus));
    flmanual = !CheckBox2->isChecked();
    const QString fileName = m_chooseFile ? m_chooseFile(this) : chooseWithOpenDialog(this, m_lastFolder);
    if (fileName.isEmpty())
        return;
    convertPictureFile(fileName);
}

bool TForm2::acceptsPictureFile(const QString &fileName)
{
    const QString pattern = QLatin1String(kPicturePatterns);
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return !suffix.isEmpty() && pattern.split(u' ').contains(QStringLiteral("*.") + suffix);
}

void TForm2::openPictureFile(const QString &fileName)
{
    if (refuseWhileRunning())
        return;
    flstop = false;
    setStatusText(tr(kOpeningStatus));
    flmanual = !CheckBox2->isChecked();
    convertPictureFile(fileName);
}

void TForm2::convertPictureFile(const QString &fileName)
{
    cxBar60s->setChecked(false);
    ConversionRequest request = requestFromControls(conversion::Entry::File);
    request.fileName = fileName;
    startConversion(std::move(request));
}

bool TForm2::imPaint(const QString &fn)
{
    if (refuseWhileRunning())
        return false;
    setStatusText(tr(kOpeningStatus));
    flmanual = !CheckBox2->isChecked();
    ConversionRequest request = requestFromControls(conversion::Entry::Named);
    request.fileName = fn;
    startConversion(std::move(request));
    return true;
}

void TForm2::cxButton4Click()
{
    if (refuseWhileRunning())
        return;
    setStatusText(tr(kOpeningStatus));
    flmanual = !CheckBox2->isChecked();
    QWebEngineView *view = browser();
    if (!view)
        return;
    QImage snapshot = view->grab().toImage();
    if (const conversion::Status trimmed = intake::TrimSnapshot(snapshot); !trimmed) {
        setStatusText(QString::fromStdString(trimmed.error().message));
        return;
    }
    ConversionRequest request = requestFromControls(conversion::Entry::Snapshot);
    request.fileName = QString::fromLatin1(kSnapshotFile);
    request.snapshot = std::move(snapshot);
    startConversion(std::move(request));
}

// The options are read once, when the run starts: a click during the run applies to
// the next one.
ConversionRequest TForm2::requestFromControls(conversion::Entry entry) const
{
    ConversionRequest request;
    request.entry = entry;
    request.crop = cxCheckBox3->isChecked();
    request.background = cxColorComboBox1->currentRgb();
    request.options.reductions.floydSteinberg = cxChFloydSteinberg->isChecked();
    request.options.reductions.riemersma = cxChDitheringRiemersma->isChecked();
    request.options.reductions.ordered = cxChJ2000->isChecked();
    request.options.reductions.random = cxChJ2001->isChecked();
    request.options.blackAndWhite = cxCbBW->isChecked();
    request.options.listing = !cxCBnotText->isChecked();
    request.options.colour = PanelColourChoice::load().usable();
    request.frame = Data;
    return request;
}

void TForm2::startConversion(ConversionRequest request)
{
    beginAction();
    cxProgressBar1->setValue(0);
    // The panel view paints the coming frame as this run's inks will show it.
    const conversion::PanelColour &colour = request.options.colour;
    m_panelView->setDisplayColours(colour.mode == conversion::ColourMode::Panel ? colour.palette.codeColours()
                                                                                 : colour::PanelDisplayColours);
    m_job->start(std::move(request));
    updateRunModeBusy();
}

void TForm2::handleProgress(int position, int maximum)
{
    cxProgressBar1->setMaximum(maximum);
    cxProgressBar1->setValue(position);
}

// Draws the final state: throttled progress may have skipped the last rows.
void TForm2::handleConversionFinished()
{
    ConversionOutcome outcome = m_job->takeOutcome();
    Data = std::move(outcome.frame);
    if (outcome.progressMaximum > 0)
        handleProgress(outcome.progressPosition, outcome.progressMaximum);
    if (outcome.result) {
        conversion::ConversionResult &result = *outcome.result;
        // The halves may be columns of the upright picture: copied before it moves.
        Image2->setPicture(copyToQImage(conversion::halfView(result, conversion::Half::Left)));
        Image3->setPicture(copyToQImage(conversion::halfView(result, conversion::Half::Right)));
        Image1->setPicture(toQImage(std::move(result.upright)));
        cxLog->setPlainText(QString::fromStdString(result.listing));
        // From the very bytes that are sent.
        m_panelView->showFrame(Data, outcome.landscape);
        if (outcome.entry != conversion::Entry::Named)
            showPanelTab();
    }
    ButUpl->setEnabled(true);
    // Only a whole new frame goes to the panel: after a failed or stopped run the
    // panel keeps what it shows.
    const bool stopped = flstop || (outcome.result && outcome.result->stopped);
    if (!outcome.error.isEmpty()) {
        reportFailure(outcome.entry, outcome.error);
    } else if (stopped) {
        showOutcome(Outcome::Stopped, tr("Остановлено"));
    } else if (!flmanual) {
        dxBarClear->trigger();
    } else {
        showOutcome(Outcome::Done, tr("Преобразовано %1").arg(timeNow()));
    }
    emit conversionFinished(outcome.entry, outcome.error.isEmpty());
    updateRunModeBusy();
}

// The one place a failed run is shown: status line and log, and for the operator's
// own entries a message box as well (the picture sources handle imPaint's failures).
void TForm2::reportFailure(conversion::Entry entry, const QString &message)
{
    cxLog->clear();
    showOutcome(Outcome::Failed, m_convertingFolderPicture ? tr("Картинка пропущена: %1").arg(message) : message);
    if (entry != conversion::Entry::Named)
        m_messageBox(this, message);
}

void TForm2::showBrowserTab()
{
    if (CEFWindowParent1)
        m_centreTabs->setCurrentWidget(CEFWindowParent1);
}

void TForm2::showPanelTab()
{
    m_centreTabs->setCurrentWidget(m_panelView);
}

} // namespace app
