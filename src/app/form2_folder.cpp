// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's own pictures: "Открыть папку…" shows a folder's pictures one after
// another, each converted and sent as the stock-photo cycle does, and repeated by
// `TimerRun2` while "60 s" is checked.
#include "form2.h"

#include "frame/run_mode.h"
#include "settings.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace app {

void TForm2::createFolderMenu()
{
    m_openFolder = PopupMenu1->addAction(tr("Открыть папку…"));
    m_openFolder->setObjectName(QStringLiteral("openFolder"));
    connect(m_openFolder, &QAction::triggered, this, &TForm2::openFolderClick);

    QMenu *orders = PopupMenu1->addMenu(tr("Порядок папки"));
    orders->setObjectName(QStringLiteral("folderOrderMenu"));
    orders->menuAction()->setObjectName(QStringLiteral("folderOrder"));
    m_folderOrders = new QActionGroup(orders);
    const struct {
        frame::FolderOrder order;
        const char *name;
        QString caption;
    } choices[] = {
        {frame::FolderOrder::Name, "folderOrderName", tr("По имени")},
        {frame::FolderOrder::Date, "folderOrderDate", tr("По дате, старые первыми")},
        {frame::FolderOrder::Shuffle, "folderOrderShuffle", tr("Вперемешку, без повторов")},
    };
    for (const auto &choice : choices) {
        QAction *item = orders->addAction(choice.caption);
        item->setObjectName(QLatin1String(choice.name));
        item->setCheckable(true);
        item->setChecked(choice.order == m_folderOrder);
        item->setData(int(choice.order));
        m_folderOrders->addAction(item);
        connect(item, &QAction::triggered, this, [this, order = choice.order] { setFolderOrder(order); });
    }
    connect(this, &TForm2::conversionFinished, this, &TForm2::handleFolderPictureConverted);
}

void TForm2::openFolderClick()
{
    if (refuseWhileRunning())
        return;
    const QString chosen = m_chooseFolder ? m_chooseFolder(this, m_folder)
                                          : QFileDialog::getExistingDirectory(this, tr("Открыть папку"), m_folder);
    if (chosen.isEmpty())
        return;
    useFolder(chosen);
    showFolderPicture();
}

// A new order applies from the next picture on; what has been shown stays shown.
void TForm2::setFolderOrder(frame::FolderOrder order)
{
    m_folderOrder = order;
    for (QAction *item : m_folderOrders->actions())
        item->setChecked(item->data().toInt() == int(order));
    if (m_folderSource)
        useFolder(m_folder);
}

// Goes on where the last run with this folder stopped.
void TForm2::useFolder(const QString &folder)
{
    m_folder = folder;
    const QString historyPath = Settings::folderHistoryPath();
    QDir().mkpath(QFileInfo(historyPath).absolutePath());
    m_folderSource.emplace(folder, m_folderOrder, historyPath);
    if (const conversion::Status restored = m_folderSource->restoreHistory(); !restored)
        qWarning("palimar: %s", restored.error().message.c_str());
}

// One step of the folder cycle, from the menu or from `TimerRun2`. A folder that is
// empty or unreadable now may hold pictures by the next tick, so the cycle goes on.
void TForm2::showFolderPicture()
{
    if (!m_folderSource || refuseWhileRunning())
        return;
    flstop = false;
    beginAction();
    showPanelTab();
    m_photoCycle = PhotoCycle::Folder;
    m_runMode->photoStepStarted();
    conversion::Result<QString> picture = m_folderSource->next();
    if (!picture) {
        const QFileInfo folder(m_folderSource->folder());
        showOutcome(Outcome::Failed, folder.isDir() && folder.isReadable()
                                         ? tr("В папке «%1» нет картинок").arg(folder.filePath())
                                         : tr("Папка «%1» недоступна").arg(folder.filePath()));
        m_runMode->photoStepSucceeded();
        updateRunModeBusy();
        return;
    }
    if (const conversion::Status saved = m_folderSource->saveHistory(); !saved)
        qWarning("palimar: %s", saved.error().message.c_str());
    m_convertingFolderPicture = *picture;
    [[maybe_unused]] const bool started = imPaint(*picture);
    Q_ASSERT(started); // refuseWhileRunning() saw no conversion
    updateRunModeBusy();
}

// A picture that will not convert is passed over (reportFailure says so): the cycle
// goes on with the next one, as it does after a picture sent.
void TForm2::handleFolderPictureConverted(conversion::Entry entry, bool succeeded)
{
    if (entry != conversion::Entry::Named || !m_convertingFolderPicture)
        return;
    const QString picture = *m_convertingFolderPicture;
    m_convertingFolderPicture.reset();
    if (succeeded)
        setLogText(QDir(m_folder).relativeFilePath(picture));
    m_runMode->photoStepSucceeded();
}

} // namespace app
