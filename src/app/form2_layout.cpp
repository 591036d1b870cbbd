// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the window's controls with their designer names, captions and initial states.
#include "form2.h"

#include "browser_host.h"
#include "colour/palette.h"
#include "colour_combo_box.h"
#include "dark_style.h"
#include "intake/photo_source.h"
#include "intake/street_view.h"
#include "panel_colour_dialog.h"
#include "panel_view.h"
#include "picture_box.h"
#include "frame/run_mode.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace app {
namespace {

// Design-time sizes, in pixels at 96 dpi.
constexpr QSize kClientSize(985, 563);
// Fixed height of the toolbar; also subtracted when the centre splitter's first pane height is
// worked out.
constexpr int kBarHeight = 22;
constexpr int kStatusBarHeight = 20;
constexpr int kRightColumnWidth = 185;
constexpr int kSplitterWidth = 5;
constexpr int kPreviewPanelHeight = 256;
constexpr int kOptionStripHeight = 41;
constexpr int kLeftHalfWidth = 89;
constexpr int kLogWidth = 725;
constexpr int kHostEditWidth = 125;
constexpr int kProgressBarWidth = 106;

// How often the browser's creation is retried, in milliseconds.
constexpr int kBrowserRetryInterval = 300;

// The background chooser offers the panel's six inks, in the palette's order.
const char *const kInkNames[] = {
    QT_TRANSLATE_NOOP("app::TForm2", "Чёрный"),  QT_TRANSLATE_NOOP("app::TForm2", "Белый"),
    QT_TRANSLATE_NOOP("app::TForm2", "Жёлтый"),  QT_TRANSLATE_NOOP("app::TForm2", "Красный"),
    QT_TRANSLATE_NOOP("app::TForm2", "Синий"),   QT_TRANSLATE_NOOP("app::TForm2", "Зелёный"),
};
// Keeps the caption table and the palette the same length, so the loop in createOptionStrip that
// indexes kInkNames by palette position never reads past the array.
static_assert(std::size(kInkNames) == colour::PanelPalette.size());

// Returns the same pointer with its own type, so creating, naming and storing a widget fit in one
// expression.
template <typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QCheckBox *checkBox(const char *name, const QString &caption, bool checked, QWidget *parent)
{
    auto *box = named(new QCheckBox(caption, parent), name);
    box->setChecked(checked);
    return box;
}

// A "|" label used as a separator on the toolbar; the disabled ones are drawn greyed.
QLabel *barStatic(const char *name, bool enabled, QWidget *parent)
{
    auto *label = named(new QLabel(QStringLiteral("|"), parent), name);
    label->setEnabled(enabled);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

// The handle width must equal kSplitterWidth, because every setSizes call subtracts that width.
// Non-collapsible panes cannot be dragged down to zero.
QSplitter *splitter(const char *name, Qt::Orientation orientation, QWidget *parent)
{
    auto *result = named(new QSplitter(orientation, parent), name);
    result->setHandleWidth(kSplitterWidth);
    result->setChildrenCollapsible(false);
    return result;
}

QWidget *panel(const char *name, QWidget *parent)
{
    return named(new QWidget(parent), name);
}

// A panel whose whole area is one splitter.
QSplitter *fillWithSplitter(QWidget *panel, const char *name, Qt::Orientation orientation)
{
    // Zero margins so the splitter covers the whole panel.
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    QSplitter *result = splitter(name, orientation, panel);
    layout->addWidget(result);
    return result;
}

// Changes only the text role on a copy of the widget's own palette, so the widget's other colours
// stay as they were.
void whiteText(QWidget *widget)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    widget->setPalette(colours);
}

// The suffix is translated in the TForm2 context, which matches the QT_TRANSLATE_NOOP marks in
// createActions. The site name is prepended untranslated.
QString photoCaption(const char *suffix)
{
    return QLatin1String(intake::kPhotoSiteName) + TForm2::tr(suffix);
}

} // namespace

// Builds the window in a required order: the actions exist before createMenu adds Action1 to
// Action4 and copies Action3's caption, and the toolbar's device buttons exist before any connect
// uses them. connectFeedback runs before connectDeviceLink because Qt calls slots in the order
// they were connected, so a click clears flstop and the last chain's state before the click
// handler starts a new chain. connectDeviceLink creates m_deviceLink, which connectDeviceFeedback
// then connects to.
void TForm2::createControls()
{
    resize(kClientSize);
    createActions();
    createMenu();
    createBar();
    auto *centreAndColumn = splitter("cxSplitter1", Qt::Horizontal, this);
    centreAndColumn->addWidget(createCentre());
    centreAndColumn->addWidget(createRightColumn());
    centreAndColumn->setStretchFactor(0, 1);
    centreAndColumn->setStretchFactor(1, 0);
    // With the design sizes the panes start at 985 - 185 - 5 = 795 and 185 pixels. The stretch
    // factors give all later growth to the centre.
    centreAndColumn->setSizes(
        {kClientSize.width() - kRightColumnWidth - kSplitterWidth, kRightColumnWidth});
    setCentralWidget(centreAndColumn);
    createStatusBar();
    createTimers();
    connectFeedback();
    connectDeviceLink();
    connectDeviceFeedback();
    connectSources();
}

// Action1 to Action5 are built from one table. Each entry holds a pointer to the member that
// receives the action, so the loop can store every action into its own field.
void TForm2::createActions()
{
    struct ActionDefinition {
        QAction *TForm2::*member;
        const char *name;
        QString caption;
        Qt::Key key;
    };
    const ActionDefinition definitions[] = {
        {&TForm2::Action1, "Action1", photoCaption(QT_TRANSLATE_NOOP("app::TForm2", " - viev +")), Qt::Key_F1},
        {&TForm2::Action2, "Action2", photoCaption(QT_TRANSLATE_NOOP("app::TForm2", " - viev +10")), Qt::Key_F2},
        {&TForm2::Action3, "Action3", photoCaption(QT_TRANSLATE_NOOP("app::TForm2", " - viev +50")), Qt::Key_F3},
        {&TForm2::Action4, "Action4", photoCaption(QT_TRANSLATE_NOOP("app::TForm2", " - viev -")), Qt::Key_F4},
        {&TForm2::Action5, "Action5", tr("Action5"), Qt::Key_F5},
    };
    for (const ActionDefinition &definition : definitions) {
        QAction *action = named(new QAction(definition.caption, this), definition.name);
        action->setShortcut(QKeySequence(definition.key));
        // WindowShortcut, together with addAction on the window, makes the key fire whenever the
        // window is active, even while no menu shows the action.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // its key works anywhere in the window
        this->*definition.member = action;
    }
    // Action5 is the only one of these actions whose handler is connected here.
    connect(Action5, &QAction::triggered, this, &TForm2::Action5Execute);
}

void TForm2::createMenu()
{
    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    N4 = named(PopupMenu1->addAction(tr("Открыть из файла")), "N4");
    // QKeySequence::Open is the platform's standard open key, Ctrl+O on most systems.
    N4->setShortcut(QKeySequence::Open);
    addAction(N4); // Ctrl+O works anywhere in the window
    connect(N4, &QAction::triggered, this, &TForm2::N4Click);
    // Makes the shortcut text appear beside these items in the popup menu.
    for (QAction *item : {N4, Action1, Action2, Action3, Action4})
        item->setShortcutVisibleInContextMenu(true);
    // The folder items and their order submenu come directly after N4, ahead of the N3 separator.
    createFolderMenu();
    named(PopupMenu1->addSeparator(), "N3");
    fotarin1 = named(PopupMenu1->addAction(QLatin1String(intake::kPhotoSiteName)), "fotarin1");
    PopupMenu1->addAction(Action1);
    PopupMenu1->addAction(Action2);
    // Action3's menu item has a designer name of its own.
    N2 = named(PopupMenu1->addAction(Action3->text()), "N2");
    N2->setShortcut(Action3->shortcut());
    // Had N2 held the same key in window context, Qt would find the shortcut ambiguous and trigger
    // neither action.
    N2->setShortcutContext(Qt::WidgetShortcut); // shown in the menu; Action3 takes the key
    N2->setShortcutVisibleInContextMenu(true);
    // Forwards the menu click, so the menu item and F3 run exactly the same handlers.
    connect(N2, &QAction::triggered, Action3, &QAction::trigger);
    PopupMenu1->addAction(Action4);
    named(PopupMenu1->addSeparator(), "N1");
    vistrel1 = named(PopupMenu1->addAction(QLatin1String(intake::kStreetViewSiteName)), "vistrel1");
}

void TForm2::createBar()
{
    dxBarManager1Bar1 = named(new QToolBar(tr("Custom 1"), this), "dxBarManager1Bar1");
    QToolBar *bar = dxBarManager1Bar1;
    bar->setMovable(false);
    bar->setFloatable(false);
    // With the context menu blocked and the toggle action disabled, the operator cannot hide the
    // bar.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->toggleViewAction()->setEnabled(false);
    bar->setFixedHeight(kBarHeight);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; spacing: 2px; }"));
    addToolBar(Qt::TopToolBarArea, bar);

    dxBarButton1 = named(new QAction(QIcon(QStringLiteral(":/icons/launch.svg")),
                                     tr("Запуск"), this),
                         "dxBarButton1");
    bar->addAction(dxBarButton1);
    // Only the launch button shows its caption beside the icon; the bar as a whole stays
    // icon-only. The cast yields null if no tool button backs the action, and then nothing
    // changes.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(dxBarButton1)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(dxBarButton1, &QAction::triggered, this, &TForm2::dxBarButton1Click);

    bar->addWidget(dxBarStatic1 = barStatic("dxBarStatic1", false, bar));
    // "60 s" starts checked.
    bar->addWidget(cxBar60s = checkBox("cxBar60s", tr("60 s"), true, bar));
    bar->addWidget(cxChFloydSteinberg =
                       checkBox("cxChFloydSteinberg", tr("Floyd-Steinberg"), false, bar));
    // Riemersma dithering starts checked and Floyd-Steinberg unchecked.
    bar->addWidget(cxChDitheringRiemersma = checkBox(
                       "cxChDitheringRiemersma", tr("Dithering Riemersma"), true, bar));
    bar->addWidget(cxCbBW = checkBox("cxCbBW", tr("ч/б"), false, bar));
    bar->addWidget(cxChJ2000 = checkBox("cxChJ2000", tr("2000 журнал 0"), false, bar));
    bar->addWidget(cxChJ2001 = checkBox("cxChJ2001", tr("2000 журнал 1"), false, bar));
    bar->addWidget(dxBarStatic2 = barStatic("dxBarStatic2", false, bar));

    // The address field is 125 px wide. Its cursor is put back to position 0, so the start of a
    // long host address stays visible.
    edHost = named(new QLineEdit(Settings::defaultHost(), bar), "edHost");
    edHost->setFixedWidth(kHostEditWidth);
    edHost->setCursorPosition(0);
    // The edit itself, not the window: it can finish editing while the window is being destroyed.
    connect(edHost, &QLineEdit::editingFinished, edHost, [edit = edHost] { edit->setCursorPosition(0); });
    bar->addWidget(edHost);
    bar->addWidget(dxBarStatic3 = barStatic("dxBarStatic3", true, bar));

    // The hint serves as both the action text and the tooltip; with the icon-only style, only the
    // icon is drawn.
    const auto glyphButton = [this, bar](const char *name, const char *icon, const QString &hint) {
        auto *action = named(new QAction(QIcon(QLatin1String(icon)), hint, this), name);
        action->setToolTip(hint);
        bar->addAction(action);
        return action;
    };
    dxBarClear = glyphButton("dxBarClear", ":/icons/erase.svg", tr("Стереть панель"));
    ButUpl = glyphButton("ButUpl", ":/icons/upload.svg", tr("Загрузить кадр на панель"));
    dxBarButShow = glyphButton("dxBarButShow", ":/icons/show.svg", tr("Показать загруженный кадр на панели"));
    // The address and the device buttons never go behind the bar's overflow arrow: the
    // window is never narrower than the whole bar.
    setMinimumWidth(bar->sizeHint().width());
}

QWidget *TForm2::createCentre()
{
    QWidget *centre = panel("cxPageControl1", this);
    // The browser tabs go on top and the log strip below, separated by a vertical splitter.
    QSplitter *browserAndLog = fillWithSplitter(centre, "cxSplitter4", Qt::Vertical);

    // The browser and, beside it, the panel view of the last frame.
    m_centreTabs = named(new QTabWidget(browserAndLog), "centreTabs");
    m_centreTabs->setDocumentMode(true);
    CEFWindowParent1 = named(new BrowserHost(m_centreTabs), "CEFWindowParent1");
    // Chromium1AfterCreated runs once the browser host reports that its browser exists.
    connect(CEFWindowParent1, &BrowserHost::browserCreated, this, &TForm2::Chromium1AfterCreated);
    m_centreTabs->addTab(CEFWindowParent1, tr("Браузер"));
    m_panelView = named(new PanelView(m_centreTabs), "panelView");
    m_centreTabs->addTab(m_panelView, tr("Панель"));
    browserAndLog->addWidget(m_centreTabs);

    QWidget *logStrip = panel("Panel5", browserAndLog);
    auto *logLayout = new QHBoxLayout(logStrip);
    logLayout->setContentsMargins(0, 0, 4, 0);
    cxLog = named(new QPlainTextEdit(logStrip), "cxLog");
    cxLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The minimums work out to 725 / 4 = 181 px wide and 41 / 2 = 20 px high in integer
    // arithmetic. The initial height is then replaced by the splitter sizes set below.
    cxLog->setMinimumWidth(kLogWidth / 4);
    cxLog->setMinimumHeight(kOptionStripHeight / 2);
    cxLog->resize(kLogWidth, kOptionStripHeight);
    logLayout->addWidget(cxLog, 1);
    cxCBnotText = checkBox("cxCBnotText", tr("Кратко"), true, logStrip);
    whiteText(cxCBnotText);
    logLayout->addWidget(cxCBnotText);
    auto *panelColour = new QToolButton(logStrip);
    // The button takes its icon, text and click behaviour from the panel colour action.
    panelColour->setDefaultAction(makePanelColourAction(this));
    logLayout->addWidget(panelColour);
    browserAndLog->addWidget(logStrip);
    browserAndLog->setStretchFactor(0, 1);
    browserAndLog->setStretchFactor(1, 0);
    // With the design sizes the panes start at 563 - 22 - 20 - 41 - 5 = 475 and 41 pixels. The log
    // strip keeps its height when the window grows.
    browserAndLog->setSizes({kClientSize.height() - kBarHeight - kStatusBarHeight
                                 - kOptionStripHeight - kSplitterWidth,
                             kOptionStripHeight});
    return centre;
}

QWidget *TForm2::createRightColumn()
{
    QWidget *column = panel("Panel2", this);
    QSplitter *previewAndHalves = fillWithSplitter(column, "cxSplitter3", Qt::Vertical);

    Panel4 = panel("Panel4", previewAndHalves);
    auto *previewLayout = new QVBoxLayout(Panel4);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    // Holds the preview at a free position and size, clipped to this panel.
    auto *previewArea = new QWidget(Panel4);
    Image1 = named(new PictureBox(false, previewArea), "Image1");
    // The preview starts out as large as Panel4 at design time.
    Image1->setGeometry(0, 0, kRightColumnWidth, kPreviewPanelHeight);
    // The form's event filter sees the preview's events before the preview itself does.
    Image1->installEventFilter(this);
    // The preview area takes a stretch of 1, so it absorbs all spare height. The fixed-height
    // option strip sits below it.
    previewLayout->addWidget(previewArea, 1);
    previewLayout->addWidget(createOptionStrip());
    previewAndHalves->addWidget(Panel4);

    QWidget *halves = panel("Panel3", previewAndHalves);
    QSplitter *halvesSplitter = fillWithSplitter(halves, "cxSplitter2", Qt::Horizontal);
    Image2 = named(new PictureBox(true, halvesSplitter), "Image2");
    Image3 = named(new PictureBox(true, halvesSplitter), "Image3");
    halvesSplitter->addWidget(Image2);
    halvesSplitter->addWidget(Image3);
    // Starts the halves at 89 and 185 - 89 - 5 = 91 pixels.
    halvesSplitter->setSizes({kLeftHalfWidth, kRightColumnWidth - kLeftHalfWidth - kSplitterWidth});
    connect(Image2, &PictureBox::clicked, this, &TForm2::Image2Click);
    connect(Image3, &PictureBox::clicked, this, &TForm2::Image3Click);
    previewAndHalves->addWidget(halves);
    // The preview panel starts at 256 px, and the halves get the remaining 563 - 256 = 307 px.
    previewAndHalves->setSizes({kPreviewPanelHeight, kClientSize.height() - kPreviewPanelHeight});
    return column;
}

QWidget *TForm2::createOptionStrip()
{
    QWidget *strip = panel("Panel7", Panel4);
    // The option strip is 41 px high, the same figure the log strip uses for its height.
    strip->setFixedHeight(kOptionStripHeight);
    auto *grid = new QGridLayout(strip);
    grid->setContentsMargins(2, 1, 2, 1);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);

    cxCheckBox3 = checkBox("cxCheckBox3", tr("Обрезать"), true, strip);
    cxCheckBox3->setIcon(QIcon(QStringLiteral(":/icons/crop.svg")));
    cxCheckBox3->setIconSize(QSize(12, 12));
    whiteText(cxCheckBox3);
    grid->addWidget(cxCheckBox3, 0, 0);

    cxColorComboBox1 = named(new ColourComboBox(strip), "cxColorComboBox1");
    // Adds one entry per palette ink, in palette order, each captioned with the name at the same
    // index.
    for (std::size_t i = 0; i < colour::PanelPalette.size(); ++i) {
        const colour::Rgb ink = colour::PanelPalette[i];
        cxColorComboBox1->addColour(tr(kInkNames[i]), QColor(ink.red, ink.green, ink.blue));
    }
    // White is the background selected at start.
    cxColorComboBox1->setCurrentColour(Qt::white);
    grid->addWidget(cxColorComboBox1, 0, 1);

    CheckBox1 = checkBox("CheckBox1", tr("Без белого"), true, strip);
    grid->addWidget(CheckBox1, 1, 0);
    cxProgressBar1 = named(new QProgressBar(strip), "cxProgressBar1");
    cxProgressBar1->setFixedWidth(kProgressBarWidth);
    cxProgressBar1->setTextVisible(false);
    // Progress is measured in percent, from 0 to 100, starting empty.
    cxProgressBar1->setRange(0, 100);
    cxProgressBar1->setValue(0);
    grid->addWidget(cxProgressBar1, 1, 1);

    // These two controls are created but hidden. Their state can still be read, and the button's
    // handler stays connected.
    CheckBox2 = checkBox("CheckBox2", tr("Сразу загружать"), true, strip);
    CheckBox2->hide();
    cxButton4 = named(new QPushButton(tr("Show Web"), strip), "cxButton4");
    cxButton4->hide();
    connect(cxButton4, &QPushButton::clicked, this, &TForm2::cxButton4Click);
    return strip;
}

void TForm2::createStatusBar()
{
    QStatusBar *bar = named(new QStatusBar(this), "dxStatusBar1");
    bar->setFixedHeight(kStatusBarHeight);
    bar->setSizeGripEnabled(false);
    QPalette colours = bar->palette();
    // autoFillBackground is needed for the Window colour to be painted at all. The cream text
    // matches the colour that outcomeColour returns for Working.
    colours.setColor(QPalette::Window, kWindowColour);
    colours.setColor(QPalette::WindowText, kCreamColour);
    bar->setPalette(colours);
    bar->setAutoFillBackground(true);
    // The status label gets the same palette. showOutcome later replaces only its text colour,
    // once per outcome.
    m_statusLine = new QLabel(bar);
    m_statusLine->setPalette(colours);
    bar->addWidget(m_statusLine, 1);
    setStatusBar(bar);
}

void TForm2::createTimers()
{
    Timer2 = named(new QTimer(this), "Timer2");
    // Timer2 only gets its interval here; this code does not start it.
    Timer2->setInterval(kBrowserRetryInterval);
    connect(Timer2, &QTimer::timeout, this, &TForm2::Timer2Timer);
    // The run mode gives these their intervals and kinds and handles their ticks.
    TimerRun = named(new QTimer(this), "TimerRun");
    TimUpdateRun = named(new QTimer(this), "TimUpdateRun");
    TimerRun2 = named(new QTimer(this), "TimerRun2");
    // m_runMode must exist before the folder cycle calls photoStepStarted and photoStepSucceeded
    // on it.
    m_runMode = new RunMode({TimerRun2, TimerRun, TimUpdateRun}, {}, this);
}

void TForm2::connectDeviceLink()
{
    // The device link is given the window itself and is parented to it, so it is destroyed along
    // with the window.
    m_deviceLink = new device::DeviceLink(*this, this);
    connect(dxBarClear, &QAction::triggered, this, &TForm2::dxBarClearClick);
    connect(ButUpl, &QAction::triggered, this, &TForm2::ButUplClick);
    connect(dxBarButShow, &QAction::triggered, this, &TForm2::dxBarButShowClick);
    connect(m_deviceLink, &device::DeviceLink::commandStarted, this, &TForm2::handleCommandStarted);
    // Before the chain's own feedback, so the operator reads the result first.
    connect(m_deviceLink, &device::DeviceLink::uploaded, this,
            [this](const device::RequestResult &result) { ShowMessageF(result.resultText); });
    // The failure message goes straight to ShowMessageF. The chain's status text is composed
    // separately in connectDeviceFeedback.
    connect(m_deviceLink, &device::DeviceLink::uploadFailed, this, &TForm2::ShowMessageF);
}

} // namespace app
