// SPDX-License-Identifier: GPL-3.0-or-later
#include "form2.h"

#include "browser_host.h"
#include "conversion_job.h"
#include "picture_box.h"
#include "frame/run_mode.h"
#include "settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWebEngineView>

namespace app {
namespace {

// How long closing waits for the browser engine to let its browser go; after that the
// window closes without it, so the process never lingers hidden.
constexpr int kBrowserCloseTimeoutMs = 5000;

// The default message box. A replacement can be set through setMessageBox, for example so tests
// can see messages without a modal dialog.
void showModalMessage(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QStringLiteral("Palimar"), text);
}

} // namespace

TForm2::TForm2(QWidget *parent) : QMainWindow(parent), m_messageBox(showModalMessage)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Palimar"));
    setAcceptDrops(true);
    // The job holds a reference to `flstop`, so the worker sees a stop request the moment the
    // window sets it.
    m_job = new ConversionJob(flstop, this);
    connect(m_job, &ConversionJob::statusChanged, this, &TForm2::setStatusText);
    connect(m_job, &ConversionJob::progressChanged, this, &TForm2::handleProgress);
    connect(m_job, &ConversionJob::finished, this, &TForm2::handleConversionFinished);
    createControls();
    FormCreate();
    // Key preview: the window sees every key first, whichever control has the focus.
    qApp->installEventFilter(this);
}

TForm2::~TForm2()
{
    // Undoes the application-wide filter installed in the constructor, so no key reaches a window
    // being destroyed.
    qApp->removeEventFilter(this);
}

QWebEngineView *TForm2::browser() const
{
    // `CEFWindowParent1` is a QPointer, so it reads as null once closeBrowser's deleteLater has
    // freed the host.
    return CEFWindowParent1 ? CEFWindowParent1->browser() : nullptr;
}

namespace {

// The one local picture file a drag carries, or an empty text.
QString droppedPicture(const QMimeData *mime)
{
    // Accepts only a drag of exactly one URL that is a local file; two files, or one web address,
    // give an empty text.
    if (!mime || mime->urls().size() != 1 || !mime->urls().constFirst().isLocalFile())
        return {};
    const QString path = mime->urls().constFirst().toLocalFile();
    return TForm2::acceptsPictureFile(path) ? path : QString();
}

} // namespace

void TForm2::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting only what dropEvent would open lets the cursor show a refusal during the drag
    // itself.
    if (!droppedPicture(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm2::dropEvent(QDropEvent *event)
{
    const QString path = droppedPicture(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    openPictureFile(path);
}

void TForm2::FormCreate()
{
    // Resets the close handshake: the first close request is refused until the browser has gone.
    FCanClose = false;
    FClosing = false;
    FScale = 1.0;
}

void TForm2::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent comes at every show, including after a hide. `m_shown` makes FormShow run only on
    // the first.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TForm2::FormShow()
{
    flmanual = true;
    // When the browser cannot be made yet, Timer2 retries it. The background script below then
    // does not run, because browser() is still null.
    if (!CEFWindowParent1->createBrowser())
        Timer2->start();
    imcnt = frame::kDefaultPhotoId;
    // `imcnt` gets the default photo id first, so that value stands unless the stored settings
    // replace it.
    LoadFromRegistry();
    if (browser())
        runBackgroundScript();
}

void TForm2::Timer2Timer()
{
    Timer2->stop();
    // Stopping first and restarting only on failure retries once per interval until the browser
    // exists or its host is gone.
    if (!CEFWindowParent1)
        return;
    if (!CEFWindowParent1->createBrowser())
        Timer2->start();
}

void TForm2::Chromium1AfterCreated()
{
    if (CEFWindowParent1)
        CEFWindowParent1->updateSize();
}

void TForm2::runBackgroundScript()
{
    CEFWindowParent1->runScript(QString::fromUtf8(kBackgroundScript));
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The filter is installed on the whole application, so it sees keys for every window. The
        // window() test limits Escape to this one, and the key is not consumed.
        if (widget && widget->window() == this)
            handleEscape();
    }
    // Press, move and release on `Image1` drive the preview's drag. Returning true keeps the
    // picture box from handling them as well.
    if (watched == Image1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            Image1MouseDown(mouse->button(), mouse->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            Image1MouseMove(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            Image1MouseUp(static_cast<QMouseEvent *>(event)->button());
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // Closing takes two passes. The first is refused while the browser shuts down.
    // Chromium1BeforeClose then sets FCanClose and calls close again, which is accepted.
    bool CanClose = true;
    FormCloseQuery(CanClose);
    event->setAccepted(CanClose);
    // The window is hidden by now, so Qt's "last window closed" never fires for it.
    if (CanClose)
        emit closed();
}

void TForm2::FormCloseQuery(bool &CanClose)
{
    // Settings are saved on both passes of the close handshake, not only the first.
    SaveToRegistry();
    CanClose = FCanClose;
    // On the second pass `FClosing` is already set, so only the answer from FCanClose matters.
    if (FClosing)
        return;
    FClosing = true;
    hide();
    stopSources();
    closeBrowser();
}

// The browser is gone once its view has been destroyed; with no browser at all the
// window may close at once, rather than wait for a browser that will never close.
void TForm2::closeBrowser()
{
    // Timer2 is stopped so a pending retry cannot make a new browser while closing.
    Timer2->stop();
    m_browserCloseWatch = new QTimer(this);
    m_browserCloseWatch->setSingleShot(true);
    connect(m_browserCloseWatch, &QTimer::timeout, this, &TForm2::handleBrowserCloseOverdue);
    m_browserCloseWatch->start(kBrowserCloseTimeoutMs);
    if (QWebEngineView *view = browser()) {
        // Queued, so the handler runs after the view's destruction has finished rather than in the
        // middle of it.
        connect(view, &QObject::destroyed, this, &TForm2::Chromium1BeforeClose,
                Qt::QueuedConnection);
    } else {
        // With no browser, close is granted at once, but queued so the current closeEvent first
        // returns its refusal.
        QMetaObject::invokeMethod(this, &TForm2::Chromium1BeforeClose, Qt::QueuedConnection);
    }
    if (CEFWindowParent1)
        CEFWindowParent1->deleteLater();
}

void TForm2::Chromium1BeforeClose()
{
    // Both the view's destruction and the watchdog lead here; whichever comes second is ignored.
    if (FCanClose)
        return;
    m_browserCloseWatch->stop();
    FCanClose = true;
    // Queued so close is not re-entered from inside the destroyed signal or the timer slot.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TForm2::handleBrowserCloseOverdue()
{
    qWarning("palimar: the browser did not close within %d ms; closing without it",
             kBrowserCloseTimeoutMs);
    Chromium1BeforeClose();
}

void TForm2::dxBarButton1Click()
{
    PopupMenu1->popup(QCursor::pos());
}

void TForm2::Action5Execute()
{
    // The blockers keep the boxes' toggled handlers from firing while both dithering choices are
    // cleared.
    const QSignalBlocker riemersma(cxChDitheringRiemersma);
    const QSignalBlocker floydSteinberg(cxChFloydSteinberg);
    cxChDitheringRiemersma->setChecked(false);
    cxChFloydSteinberg->setChecked(false);
}

void TForm2::LoadFromRegistry()
{
    Settings settings;
    // The loader starts from the control's current host and photo id; its results then go back
    // into the controls.
    settings.edHost = edHost->text();
    settings.imcnt = imcnt;
    QStringList problems = settings.LoadFromRegistry();
    edHost->setText(settings.edHost);
    // A long address shows its beginning, the scheme, not its end.
    edHost->setCursorPosition(0);
    imcnt = settings.imcnt;
    m_folder = settings.folder;
    setFolderOrder(settings.folderOrder);
    // A default-host problem is listed first. For example, with one stored-setting problem the
    // status reads "host problem; setting problem".
    if (const QString hostProblem = Settings::defaultHostProblem(); !hostProblem.isEmpty())
        problems.prepend(hostProblem);
    if (!problems.isEmpty())
        showOutcome(Outcome::Failed, problems.join(QStringLiteral("; ")));
}

void TForm2::SaveToRegistry()
{
    Settings settings;
    settings.edHost = edHost->text();
    settings.imcnt = imcnt;
    settings.folder = m_folder;
    settings.folderOrder = m_folderOrder;
    settings.SaveToRegistry();
    // Emitted after the write, so listeners read settings that are already stored.
    emit settingsSaved();
}

QString TForm2::hostText() const
{
    return edHost->text();
}

bool TForm2::showWithoutWhite() const
{
    return CheckBox1->isChecked();
}

QString TForm2::statusText() const
{
    return m_statusLine->text();
}

// The fixed status texts of the libraries below, in the window's own words (and
// language); the device link's show text is spelt right on screen, never on the wire.
QString TForm2::inWindowWords(const QString &text)
{
    // QT_TRANSLATE_NOOP only marks the window texts for translation; tr() translates them when a
    // status text matches a library text exactly. Any other text is returned unchanged.
    struct Wording {
        const char *library;
        const char *window;
    };
    static const Wording kWordings[] = {
        {device::DeviceLink::kEraseStatus,
         QT_TRANSLATE_NOOP("app::TForm2", "Подготовка места для загрузки на esp32")},
        {device::DeviceLink::kUploadStatus, QT_TRANSLATE_NOOP("app::TForm2", "Загрузка на esp32")},
        {device::DeviceLink::kShowStatus,
         QT_TRANSLATE_NOOP("app::TForm2", "Команда на отображение картинки на esp32")},
        {"FloydSteinberg преобразование", QT_TRANSLATE_NOOP("app::TForm2", "FloydSteinberg преобразование")},
        {"Разрезаем на 2  (1/2)", QT_TRANSLATE_NOOP("app::TForm2", "Разрезаем на 2  (1/2)")},
        {"Разрезаем на 2  (2/2)", QT_TRANSLATE_NOOP("app::TForm2", "Разрезаем на 2  (2/2)")},
        {"Загрузка фото остановлена", QT_TRANSLATE_NOOP("app::TForm2", "Загрузка фото остановлена")},
    };
    for (const Wording &wording : kWordings) {
        if (text == QString::fromUtf8(wording.library))
            return tr(wording.window);
    }
    return text;
}

void TForm2::setStatusText(const QString &text)
{
    showOutcome(Outcome::Working, inWindowWords(text));
}

void TForm2::setLogText(const QString &text)
{
    cxLog->setPlainText(text);
}

void TForm2::ShowMessageF(const QString &text)
{
    // In manual mode the message needs a click; in automatic mode it only goes to the status line,
    // so unattended runs never block.
    if (flmanual)
        m_messageBox(this, text);
    else
        setStatusText(text);
}

void TForm2::dxBarClearClick()
{
    m_deviceLink->erase();
}

void TForm2::ButUplClick()
{
    m_deviceLink->upload();
}

void TForm2::dxBarButShowClick()
{
    m_deviceLink->show();
}

void TForm2::handleCommandStarted(device::DeviceLink::Command command, const QString &statusText)
{
    setStatusText(statusText);
    // A show command returns the window to manual mode, whichever entry started the chain.
    if (command == device::DeviceLink::Command::Show)
        flmanual = true;
}

} // namespace app
