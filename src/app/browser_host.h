// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWebEngineView>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>

namespace app {

// The browser's page: refuses every new window, tab or popup a page asks for
// (`Chromium1BeforePopup`), so no page ever opens a second window.
class RefusingPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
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

    // Asks for the browser; true when it exists after the call. Success posts
    // browserCreated() to the event loop, as the engine's after-created event does.
    bool createBrowser();
    QWebEngineView *browser() const { return m_browser; }

    // `UpdateSize`: fits the browser to this control.
    void updateSize();

signals:
    void browserCreated();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ViewFactory m_factory;
    QPointer<QWebEngineView> m_browser;
};

} // namespace app
