// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWebEngineView>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>

namespace app {

// The browser's page: refuses every new window, tab or popup a page asks for
// (`Chromium1BeforePopup`), so no page ever opens a second window; and a page's
// alert(), confirm() and prompt() open no modal dialog over the window (they are
// logged, confirm and prompt answer as if cancelled), which would stall the
// unattended cycle until somebody clicks it away.
class RefusingPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
};

// `CEFWindowParent1`: the control that hosts the embedded browser (`Chromium1`) and
// keeps it the size of its own client area.
class BrowserHost : public QWidget {
    Q_OBJECT
public:
    // Makes the browser view inside `host`, or returns nullptr while the engine cannot
    // make one yet (the window then retries). The default makes a QWebEngineView
    // whose page is a RefusingPage.
    using ViewFactory = std::function<QWebEngineView *(QWidget *host)>;

    explicit BrowserHost(QWidget *parent = nullptr);

    void setViewFactory(ViewFactory factory) { m_factory = std::move(factory); }

    // Asks for the browser; true when it exists after the call. A new browser starts
    // loading its first page, "about:blank". Success posts
    // browserCreated() to the event loop, as the engine's after-created event does.
    bool createBrowser();
    QWebEngineView *browser() const { return m_browser; }

    // Runs `script` in the browser's page: at once when its first page has loaded,
    // else as soon as it has (a script run on a page still loading would be lost).
    // Does nothing without a browser.
    void runScript(const QString &script);
    bool firstPageLoaded() const { return m_firstPageLoaded; }

    // `UpdateSize`: fits the browser to this control.
    void updateSize();

signals:
    void browserCreated();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void handleFirstPageLoaded();

    ViewFactory m_factory;
    QPointer<QWebEngineView> m_browser;
    bool m_firstPageLoaded = false;
    QStringList m_waitingScripts;
};

} // namespace app
