// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser_host.h"
#include "conversion/frame_buffer.h"
#include "conversion/pipeline.h"
#include "device/device_link.h"
#include "frame/folder_source.h"
#include "intake/photo_stepper.h"

#include <QMainWindow>
#include <QPoint>
#include <QTime>
#include <QPointer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;

namespace frame {
class RunMode;
} // namespace frame

namespace app {

using frame::RunMode;
class ColourComboBox;
class PanelView;
class ConversionJob;
class PictureBox;
struct ConversionRequest;

// `TForm2`, the one window (object name "Form2"): owns every control, the frame
// buffer `Data` and the operator's stop request. Every control carries its designer
// name as object name. All members run on the user-interface thread.
class TForm2 : public QMainWindow, public device::DeviceHost {
    Q_OBJECT
public:
    // `OpenDialog1`: returns the chosen picture file, or an empty text when cancelled.
    using FileChooser = std::function<QString(QWidget *parent)>;
    // The modal message box of manual mode and of failed conversions.
    using MessageBox = std::function<void(QWidget *parent, const QString &text)>;
    // The folder dialog of "Открыть папку…", opened at `start`: returns the chosen
    // folder, or an empty text when cancelled.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;

    // The status text when an entry is refused because a conversion is under way.
    static constexpr const char *kBusyStatus = QT_TRANSLATE_NOOP("app::TForm2", "Преобразование уже идёт");
    // The browser's background script, run once the browser exists at first showing.
    static constexpr const char *kBackgroundScript =
        "document.body.style.backgroundColor = \"#585858\";"
        "document.documentElement.style.backgroundColor = \"#585858\";";

    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void setMessageBox(MessageBox messageBox) { m_messageBox = std::move(messageBox); }
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // `CEFWindowParent1`, or nullptr once closing has freed it.
    BrowserHost *browserHost() const { return CEFWindowParent1; }
    // `Chromium1`'s browser, or nullptr while there is none.
    QWebEngineView *browser() const;

    // --- The three conversion entries. Each refuses to start, with kBusyStatus on the
    // status line, while a run is under way; conversionFinished() reports every run.
    void N4Click();
    // Converts a picture file as "Открыть из файла" does once the file is chosen
    // (dropped on the window, named on the command line).
    void openPictureFile(const QString &fileName);
    // Whether the file's extension is one of the pictures the window reads.
    static bool acceptsPictureFile(const QString &fileName);
    // Converts the picture file `fn` (relative to the current directory); false when
    // refused because another run is under way.
    bool imPaint(const QString &fn);
    void cxButton4Click();
    bool conversionRunning() const;

    // --- Preview pan and zoom.
    void SetScale(double AScale);
    void UpdateImagePosition();
    void Image2Click();
    void Image3Click();
    double scale() const { return FScale; }
    // Loads a picture into the preview without changing its size or position.
    void showInPreview(const QImage &picture);

    // --- Picture sources and the run mode.
    // `LoadImageFromDisk`: shows a picture file in the browser; a missing file gets the
    // message box "Файл не существует: " + path.
    void LoadImageFromDisk(const QString &AImagePath);
    // The stock-photo downloads and their retrying (time-out, bound on ids).
    intake::PhotoStepper &photoStepper() { return m_photos; }
    RunMode &runMode() { return *m_runMode; }
    // The picture folder the run mode shows ("" before one is chosen) and its order.
    const QString &pictureFolder() const { return m_folder; }
    frame::FolderOrder folderOrder() const { return m_folderOrder; }
    qint64 photoId() const { return imcnt; }
    void setPhotoId(qint64 id) { imcnt = id; }
    void setLogText(const QString &text);
    QString statusText() const;
    // Writes the status line (in its ordinary colour) and lets it paint at once.
    void setStatusText(const QString &text);

    // How the last chain of work ended, as the status line shows it until the next
    // action: Working while one is under way or before any has ended.
    enum class Outcome { Working, Done, Failed, Stopped };
    Outcome outcome() const { return m_outcome; }
    // The status line's text colour for each outcome.
    static QColor outcomeColour(Outcome outcome);
    // The clock of the success texts ("Показано на панели 12:03"); tests set their own.
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }

    // --- Settings.
    void LoadFromRegistry();
    void SaveToRegistry();

    // `flmanual`: true = manual mode (reports in a message box, upload stops before
    // show); a conversion with "Сразу загружать" leaves it, any show returns to it.
    bool manualMode() const { return flmanual; }

    // --- device::DeviceHost
    QString hostText() const override;
    bool stopRequested() const override { return flstop; }
    bool showAfterUpload() const override { return !flmanual; }
    bool showWithoutWhite() const override;
    const conversion::FrameBuffer &frame() const override { return Data; }

signals:
    void conversionFinished(conversion::Entry entry, bool succeeded);
    void settingsSaved();
    // The close handshake has ended and the window has closed: the application may end.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createBar();
    void createMenu();
    void createActions();
    void createTimers();
    QWidget *createCentre();
    QWidget *createRightColumn();
    QWidget *createOptionStrip();
    void createStatusBar();
    void connectDeviceLink();
    // The device commands of the bar (erase, upload, show), run by the device link.
    void dxBarClearClick();
    void ButUplClick();
    void dxBarButShowClick();
    void handleCommandStarted(device::DeviceLink::Command command, const QString &statusText);
    // A message box in manual mode, the status line in automatic mode.
    void ShowMessageF(const QString &text);

    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &CanClose);
    void Timer2Timer();
    void Chromium1AfterCreated();
    void Chromium1BeforeClose();
    void handleBrowserCloseOverdue();
    void runBackgroundScript();
    void closeBrowser();

    void dxBarButton1Click();
    void Action5Execute();

    // The picture sources (form2_sources.cpp).
    void connectSources();
    void Action1Execute();
    void Action2Execute();
    void Action3Execute();
    void Action4Execute();
    void fotarin1Click();
    void vistrel1Click();
    void stopSources();
    void startPhotoCommand(intake::PhotoStep step);
    [[nodiscard]] bool refusePhotoCommand();
    void handlePhotoFound(const intake::PhotoFound &found);
    void handleSteppingFailed(const QString &statusText);
    void handlePhotoConverted(conversion::Entry entry, bool succeeded);
    void repeatPhotoCycle();
    // The folder cycle (form2_folder.cpp).
    void createFolderMenu();
    void openFolderClick();
    void setFolderOrder(frame::FolderOrder order);
    void useFolder(const QString &folder);
    void showFolderPicture();
    void handleFolderPictureConverted(conversion::Entry entry, bool succeeded);
    void showFoundInPreview(const intake::PhotoFound &found);
    void updateRunModeBusy();
    // The centre shows the browser (web sources) or the panel view (conversions).
    void showBrowserTab();
    void showPanelTab();

    bool refuseWhileRunning();
    void convertPictureFile(const QString &fileName);
    ConversionRequest requestFromControls(conversion::Entry entry) const;
    void startConversion(ConversionRequest request);
    void handleConversionFinished();
    void handleProgress(int position, int maximum);
    void reportFailure(conversion::Entry entry, const QString &message);

    // Chains of work and how each ended (form2_feedback.cpp).
    void connectFeedback();
    void connectDeviceFeedback();
    void beginAction();
    void handleEscape();
    void noteDeviceFailure(const QString &what, const device::RequestResult &result);
    void handleChainFinished();
    void showOutcome(Outcome outcome, const QString &text);
    QString timeNow() const;
    static QString inWindowWords(const QString &text);

    void Image1MouseDown(Qt::MouseButton button, QPoint pointer);
    void Image1MouseMove(QPoint pointer);
    void Image1MouseUp(Qt::MouseButton button);
    QSize panelSize() const;

    // State (field names as the window's designer wrote them).
    conversion::FrameBuffer Data;
    bool FCanClose = false;
    bool FClosing = false;
    double FScale = 1.0;
    bool FDragging = false;
    QPoint FStartPos;
    QPoint FImageStartPos;
    std::atomic<bool> flstop = false; // read by the conversion worker
    bool flmanual = true;
    qint64 imcnt = 0;
    bool m_shown = false;
    Outcome m_outcome = Outcome::Working;
    // The first failure of the chain under way; empty while all went well.
    QString m_chainFailure;
    // The last device command of the chain that ended well ("" when none did).
    enum class DeviceStep { None, Uploaded, Shown };
    DeviceStep m_deviceStep = DeviceStep::None;
    std::function<QTime()> m_clock = [] { return QTime::currentTime(); };

    FileChooser m_chooseFile;
    QString m_lastFolder; // where the file dialog opens
    MessageBox m_messageBox;
    ConversionJob *m_job = nullptr;
    device::DeviceLink *m_deviceLink = nullptr;
    RunMode *m_runMode = nullptr;
    intake::PhotoStepper m_photos;
    // Set when PALIMAR_PHOTO_BASE is unusable: the photo commands then refuse with it.
    QString m_photoBaseError;
    QUrl m_streetViewAddress;
    // Set when PALIMAR_STREET_VIEW_URL is unusable: vistrel1Click then refuses with it.
    QString m_streetViewError;
    // The command the stepper runs now (fotarin1Click is PhotoStep::Current).
    intake::PhotoStep m_photoCommand = intake::PhotoStep::Current;
    // The photo fotarin1Click is converting, while its conversion runs.
    std::optional<qint64> m_convertingPhoto;
    // What TimerRun2 repeats: the cycle whose step ran last.
    enum class PhotoCycle { StockPhotos, Folder };
    PhotoCycle m_photoCycle = PhotoCycle::StockPhotos;
    FolderChooser m_chooseFolder;
    QString m_folder;
    frame::FolderOrder m_folderOrder = frame::FolderOrder::Shuffle;
    // Made when a folder is opened; its history lives beside the settings.
    std::optional<frame::FolderSource> m_folderSource;
    // The folder's picture being converted, relative to the folder, while it runs.
    std::optional<QString> m_convertingFolderPicture;

    // Bar.
    QToolBar *dxBarManager1Bar1 = nullptr;
    QAction *dxBarButton1 = nullptr;
    QLabel *dxBarStatic1 = nullptr;
    QCheckBox *cxBar60s = nullptr;
    QCheckBox *cxChFloydSteinberg = nullptr;
    QCheckBox *cxChDitheringRiemersma = nullptr;
    QCheckBox *cxCbBW = nullptr;
    QCheckBox *cxChJ2000 = nullptr;
    QCheckBox *cxChJ2001 = nullptr;
    QLabel *dxBarStatic2 = nullptr;
    QLineEdit *edHost = nullptr;
    QLabel *dxBarStatic3 = nullptr;
    QAction *dxBarClear = nullptr;
    QAction *ButUpl = nullptr;
    QAction *dxBarButShow = nullptr;
    // Source menu and actions.
    QMenu *PopupMenu1 = nullptr;
    QAction *N4 = nullptr;
    QAction *m_openFolder = nullptr;
    QActionGroup *m_folderOrders = nullptr;
    QAction *fotarin1 = nullptr;
    QAction *N2 = nullptr;
    QAction *vistrel1 = nullptr;
    QAction *Action1 = nullptr;
    QAction *Action2 = nullptr;
    QAction *Action3 = nullptr;
    QAction *Action4 = nullptr;
    QAction *Action5 = nullptr;
    // Right column.
    QWidget *Panel4 = nullptr;
    PictureBox *Image1 = nullptr;
    QCheckBox *cxCheckBox3 = nullptr;
    ColourComboBox *cxColorComboBox1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QProgressBar *cxProgressBar1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QPushButton *cxButton4 = nullptr;
    PictureBox *Image2 = nullptr;
    PictureBox *Image3 = nullptr;
    // Centre.
    QTabWidget *m_centreTabs = nullptr;
    QPointer<BrowserHost> CEFWindowParent1;
    PanelView *m_panelView = nullptr;
    QPlainTextEdit *cxLog = nullptr;
    QCheckBox *cxCBnotText = nullptr;
    // Status bar.
    QLabel *m_statusLine = nullptr;
    // Timers.
    QTimer *Timer2 = nullptr;
    QTimer *TimerRun = nullptr;
    QTimer *TimUpdateRun = nullptr;
    QTimer *TimerRun2 = nullptr;
    // Grants closing when the browser has not gone after kBrowserCloseTimeoutMs.
    QTimer *m_browserCloseWatch = nullptr;
};

} // namespace app
