// SPDX-License-Identifier: GPL-3.0-or-later
// The web picture sources: the stock-photo commands (F1..F4 and `fotarin1Click`), the
// street-view page (`vistrel1Click`), pictures shown in the browser, and the run mode
// that repeats the two cycles.
#include "form2.h"

#include "intake/browser_display.h"
#include "intake/photo_source.h"
#include "frame/run_mode.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QImageReader>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>

namespace app {
namespace {

constexpr const char *kPhotoBusyStatus = QT_TRANSLATE_NOOP("app::TForm2", "Загрузка фото уже идёт");

} // namespace

void TForm2::connectSources()
{
    if (conversion::Result<QString> base = intake::photoBaseFromEnvironment())
        m_photos.setPhotoBase(*base);
    else
        m_photoBaseError = QString::fromStdString(base.error().message);
    if (conversion::Result<QUrl> address = Settings::streetViewAddress())
        m_streetViewAddress = *address;
    else
        m_streetViewError = QString::fromStdString(address.error().message);
    connect(&m_photos, &intake::PhotoStepper::counterChanged, this, &TForm2::setPhotoId);
    connect(&m_photos, &intake::PhotoStepper::titleChanged, this, &QWidget::setWindowTitle);
    connect(&m_photos, &intake::PhotoStepper::photoFound, this, &TForm2::handlePhotoFound);
    connect(&m_photos, &intake::PhotoStepper::steppingFailed, this, &TForm2::handleSteppingFailed);
    connect(this, &TForm2::conversionFinished, this, &TForm2::handlePhotoConverted);

    connect(Action1, &QAction::triggered, this, &TForm2::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TForm2::Action2Execute);
    connect(Action3, &QAction::triggered, this, &TForm2::Action3Execute);
    connect(Action4, &QAction::triggered, this, &TForm2::Action4Execute);
    connect(fotarin1, &QAction::triggered, this, &TForm2::fotarin1Click);
    connect(vistrel1, &QAction::triggered, this, &TForm2::vistrel1Click);

    // A tick clicks the menu item or button, so it runs the operator's own handler.
    m_runMode->setRepeat(cxBar60s->isChecked());
    connect(cxBar60s, &QCheckBox::toggled, m_runMode, &RunMode::setRepeat);
    connect(m_runMode, &RunMode::photoStepDue, this, &TForm2::repeatPhotoCycle);
    connect(m_runMode, &RunMode::streetStepDue, vistrel1, &QAction::trigger);
    connect(m_runMode, &RunMode::snapshotDue, cxButton4, &QPushButton::click);

    connect(m_deviceLink, &device::DeviceLink::chainFinished, this, &TForm2::updateRunModeBusy);
    // Connected after the device link's handlers, so the request has started by then.
    for (QAction *command : {dxBarClear, ButUpl, dxBarButShow})
        connect(command, &QAction::triggered, this, &TForm2::updateRunModeBusy);
}

// `TimerRun2` repeats the cycle of the last step: the stock photos or the folder.
void TForm2::repeatPhotoCycle()
{
    if (m_photoCycle == PhotoCycle::Folder)
        showFolderPicture();
    else
        fotarin1->trigger();
}

// A tick that falls due while the window converts, sends or downloads waits for it.
void TForm2::updateRunModeBusy()
{
    m_runMode->setBusy(conversionRunning() || m_deviceLink->busy() || m_photos.running());
}

void TForm2::Action1Execute()
{
    startPhotoCommand(intake::PhotoStep::Forward1);
}

void TForm2::Action2Execute()
{
    startPhotoCommand(intake::PhotoStep::Forward10);
}

void TForm2::Action3Execute()
{
    startPhotoCommand(intake::PhotoStep::Forward50);
}

void TForm2::Action4Execute()
{
    startPhotoCommand(intake::PhotoStep::Back1);
}

bool TForm2::refusePhotoCommand()
{
    if (!m_photoBaseError.isEmpty()) {
        setStatusText(m_photoBaseError);
        return true;
    }
    if (m_photos.running()) {
        setStatusText(tr(kPhotoBusyStatus));
        return true;
    }
    return false;
}

// `fotarin1Click` (PhotoStep::Current) is a step of the stock-photo cycle and ends in
// a conversion, so it also waits for the conversion under way to end.
void TForm2::startPhotoCommand(intake::PhotoStep step)
{
    const bool converts = step == intake::PhotoStep::Current;
    if (refusePhotoCommand() || (converts && refuseWhileRunning()))
        return;
    flstop = false;
    beginAction();
    showBrowserTab();
    m_photoCommand = step;
    if (converts) {
        m_photoCycle = PhotoCycle::StockPhotos;
        m_runMode->photoStepStarted();
    }
    [[maybe_unused]] const bool started = m_photos.start(step, imcnt);
    Q_ASSERT(started); // refusePhotoCommand() saw it idle
    updateRunModeBusy();
}

void TForm2::fotarin1Click()
{
    startPhotoCommand(intake::PhotoStep::Current);
}

void TForm2::handlePhotoFound(const intake::PhotoFound &found)
{
    LoadImageFromDisk(found.path);
    if (m_photoCommand == intake::PhotoStep::Current) {
        m_convertingPhoto = found.id;
        if (!imPaint(found.path)) {
            m_convertingPhoto.reset();
            m_runMode->photoStepFailed();
        }
    } else {
        showFoundInPreview(found);
    }
    updateRunModeBusy();
}

// A body that is no picture ends the stepping action here, quietly: the title (F4)
// and the log keep their text and the counter stays on this id.
void TForm2::showFoundInPreview(const intake::PhotoFound &found)
{
    QImageReader reader(found.path);
    const QImage picture = reader.read();
    if (picture.isNull())
        return;
    showInPreview(picture);
    if (!found.title.isEmpty())
        setWindowTitle(found.title);
    setLogText(found.address);
}

void TForm2::handleSteppingFailed(const QString &statusText)
{
    setStatusText(statusText);
    if (m_photoCommand == intake::PhotoStep::Current)
        m_runMode->photoStepFailed();
    updateRunModeBusy();
}

// The end of `fotarin1Click`: the counter moves past the photo just converted and the
// log shows the next one. A failed conversion stops the stock-photo cycle; a stopped
// one is a conversion that ended, so the cycle goes on.
void TForm2::handlePhotoConverted(conversion::Entry entry, bool succeeded)
{
    if (entry != conversion::Entry::Named || !m_convertingPhoto)
        return;
    const qint64 converted = *m_convertingPhoto;
    m_convertingPhoto.reset();
    if (!succeeded) {
        m_runMode->photoStepFailed();
        return;
    }
    imcnt = converted + 1;
    setLogText(intake::photoAddress(imcnt, m_photos.photoBase()));
    m_runMode->photoStepSucceeded();
}

// The page may still be loading when the snapshot is taken five seconds later.
void TForm2::vistrel1Click()
{
    if (!m_streetViewError.isEmpty()) {
        setStatusText(m_streetViewError);
        return;
    }
    flstop = false;
    beginAction();
    showBrowserTab();
    if (QWebEngineView *view = browser())
        view->load(m_streetViewAddress);
    m_runMode->streetStepStarted();
}

// A hidden, closing window starts nothing new: no download runs on, no timer ticks.
void TForm2::stopSources()
{
    m_photos.stop();
    for (QTimer *timer : {TimerRun2, TimerRun, TimUpdateRun})
        timer->stop();
}

void TForm2::LoadImageFromDisk(const QString &AImagePath)
{
    conversion::Result<QString> script = intake::LoadImageFromDisk(AImagePath);
    if (!script) {
        m_messageBox(this, QString::fromStdString(script.error().message));
        return;
    }
    if (CEFWindowParent1)
        CEFWindowParent1->runScript(*script);
}

} // namespace app
