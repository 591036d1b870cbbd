// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser_host.h"

#include "dark_style.h"

#include <QMetaObject>
#include <QUrl>

#include <utility>
#include <QWebEngineView>

namespace app {
namespace {

// Where no page covers the host.
const QColor kHostColour(86, 119, 176);

QWebEngineView *makeView(QWidget *host)
{
    auto *view = new QWebEngineView(host);
    view->setPage(new RefusingPage(view));
    // An empty page is drawn in the window's colour, not white, before any script runs.
    view->page()->setBackgroundColor(kWindowColour);
    return view;
}

} // namespace

QWebEnginePage *RefusingPage::createWindow(WebWindowType)
{
    return nullptr;
}

void RefusingPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    qInfo("palimar: refused a page's alert() from %s: %s", qPrintable(securityOrigin.toString()),
          qPrintable(msg));
}

bool RefusingPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    qInfo("palimar: refused a page's confirm() from %s: %s", qPrintable(securityOrigin.toString()),
          qPrintable(msg));
    return false;
}

bool RefusingPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                                    const QString &, QString *)
{
    qInfo("palimar: refused a page's prompt() from %s: %s", qPrintable(securityOrigin.toString()),
          qPrintable(msg));
    return false;
}

BrowserHost::BrowserHost(QWidget *parent) : QWidget(parent), m_factory(makeView)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kHostColour);
    setPalette(colours);
    setAutoFillBackground(true);
}

bool BrowserHost::createBrowser()
{
    if (m_browser)
        return true;
    m_browser = m_factory(this);
    if (!m_browser)
        return false;
    // A picture dropped on the browser goes to the window, which converts it.
    m_browser->setAcceptDrops(false);
    // The first page, so scripts that fill the page have a document to work on.
    connect(m_browser, &QWebEngineView::loadFinished, this, &BrowserHost::handleFirstPageLoaded,
            Qt::SingleShotConnection);
    m_browser->load(QUrl(QStringLiteral("about:blank")));
    m_browser->show();
    QMetaObject::invokeMethod(this, &BrowserHost::browserCreated, Qt::QueuedConnection);
    return true;
}

void BrowserHost::runScript(const QString &script)
{
    if (!m_browser)
        return;
    if (m_firstPageLoaded)
        m_browser->page()->runJavaScript(script);
    else
        m_waitingScripts << script;
}

void BrowserHost::handleFirstPageLoaded()
{
    m_firstPageLoaded = true;
    for (const QString &script : std::exchange(m_waitingScripts, {}))
        m_browser->page()->runJavaScript(script);
}

void BrowserHost::updateSize()
{
    if (m_browser)
        m_browser->setGeometry(rect());
}

void BrowserHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateSize();
}

} // namespace app
