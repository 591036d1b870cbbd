// SPDX-License-Identifier: GPL-3.0-or-later
// How the operator learns what became of the work: every chain (a conversion, the
// device commands it starts, a command clicked on its own) ends on one status text
// that says how it ended, in a colour that stands out, also written to the log, and
// kept until the next action.
#include "form2.h"

#include "dark_style.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>

namespace app {

QColor TForm2::outcomeColour(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return QColor(150, 230, 120);
    case Outcome::Failed:
        return QColor(255, 120, 100);
    case Outcome::Stopped:
        return QColor(255, 200, 90);
    case Outcome::Working:
        break;
    }
    return kCreamColour;
}

void TForm2::connectFeedback()
{
    // Connected before the device link's own handlers: a command the operator clicks
    // starts a new chain, and runs even after Escape stopped the last one.
    for (QAction *command : {dxBarClear, ButUpl, dxBarButShow}) {
        connect(command, &QAction::triggered, this, [this] {
            flstop = false;
            beginAction();
        });
    }
}

void TForm2::connectDeviceFeedback()
{
    connect(m_deviceLink, &device::DeviceLink::erased, this, [this](const device::RequestResult &result) {
        noteDeviceFailure(tr("Не удалось стереть панель"), result);
    });
    connect(m_deviceLink, &device::DeviceLink::uploaded, this, [this](const device::RequestResult &result) {
        noteDeviceFailure(tr("Не удалось загрузить картинку на панель"), result);
        if (result.succeeded())
            m_deviceStep = DeviceStep::Uploaded;
    });
    connect(m_deviceLink, &device::DeviceLink::uploadFailed, this, [this](const QString &message) {
        if (m_chainFailure.isEmpty())
            m_chainFailure = tr("Не удалось загрузить картинку на панель") + QStringLiteral(": ") + message;
    });
    connect(m_deviceLink, &device::DeviceLink::shown, this, [this](const device::RequestResult &result) {
        noteDeviceFailure(tr("Не удалось показать картинку на панели"), result);
        if (result.succeeded())
            m_deviceStep = DeviceStep::Shown;
    });
    connect(m_deviceLink, &device::DeviceLink::chainFinished, this, &TForm2::handleChainFinished);
}

void TForm2::beginAction()
{
    m_chainFailure.clear();
    m_deviceStep = DeviceStep::None;
    m_outcome = Outcome::Working;
}

void TForm2::noteDeviceFailure(const QString &what, const device::RequestResult &result)
{
    if (result.succeeded() || !m_chainFailure.isEmpty())
        return;
    QString reason = result.resultText;
    if (result.replied)
        reason = QStringLiteral("HTTP %1 %2").arg(result.statusCode).arg(result.resultText);
    m_chainFailure = what + QStringLiteral(": ") + reason.trimmed();
}

void TForm2::handleChainFinished()
{
    if (!m_chainFailure.isEmpty())
        showOutcome(Outcome::Failed, m_chainFailure);
    else if (flstop)
        showOutcome(Outcome::Stopped, tr("Остановлено"));
    else if (m_deviceStep == DeviceStep::Shown)
        showOutcome(Outcome::Done, tr("Показано на панели %1").arg(timeNow()));
    else if (m_deviceStep == DeviceStep::Uploaded)
        showOutcome(Outcome::Done, tr("Загружено на панель %1").arg(timeNow()));
}

// Escape stops whatever runs: the conversion, the download, the device chain.
void TForm2::handleEscape()
{
    const bool working = conversionRunning() || m_deviceLink->busy();
    flstop = true;
    m_photos.stop();
    if (working)
        showOutcome(Outcome::Stopped, tr("Остановлено"));
}

void TForm2::showOutcome(Outcome outcome, const QString &text)
{
    m_outcome = outcome;
    m_statusLine->setText(text);
    QPalette colours = m_statusLine->palette();
    colours.setColor(QPalette::WindowText, outcomeColour(outcome));
    m_statusLine->setPalette(colours);
    m_statusLine->repaint();
    if (outcome != Outcome::Working)
        cxLog->appendPlainText(text);
}

QString TForm2::timeNow() const
{
    return m_clock().toString(QStringLiteral("HH:mm"));
}

} // namespace app
