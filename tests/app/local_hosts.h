// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/fake_http_host.h"

#include <QByteArray>
#include <QColor>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

namespace apptest {

// A JPEG of one colour, as a stock photo's body.
QByteArray jpegPhoto(QSize size = QSize(320, 240), QColor colour = QColor(191, 0, 0));

// A photo host on 127.0.0.1 that every window made while it lives takes as its image
// host (through PALIMAR_PHOTO_BASE). Ids it is not told about answer 404.
class LocalPhotoHost {
public:
    LocalPhotoHost();
    ~LocalPhotoHost();
    LocalPhotoHost(const LocalPhotoHost &) = delete;
    LocalPhotoHost &operator=(const LocalPhotoHost &) = delete;

    bool listening() const { return m_listening; }
    // The photo's full address on this host.
    QString address(qint64 id) const;
    void servePhoto(qint64 id, const QByteArray &body = jpegPhoto());
    // A 200 reply whose body is a web page, not a picture.
    void serveWebPage(qint64 id);
    // Reads the request and never answers.
    void stallPhoto(qint64 id);
    const QList<QString> &requestedPaths() const { return m_http.requestedPaths(); }

private:
    testsupport::FakeHttpHost m_http;
    bool m_listening = false;
};

// A web page on 127.0.0.1 that the windows made while it lives open as their street
// view (through PALIMAR_STREET_VIEW_URL).
class LocalStreetView {
public:
    explicit LocalStreetView(const QByteArray &html);
    ~LocalStreetView();
    LocalStreetView(const LocalStreetView &) = delete;
    LocalStreetView &operator=(const LocalStreetView &) = delete;

    bool listening() const { return m_listening; }

private:
    testsupport::FakeHttpHost m_http;
    bool m_listening = false;
};

// The panel emulator palimar-panel, started on a free port of 127.0.0.1.
class PanelEmulatorProcess {
public:
    PanelEmulatorProcess();
    ~PanelEmulatorProcess();
    PanelEmulatorProcess(const PanelEmulatorProcess &) = delete;
    PanelEmulatorProcess &operator=(const PanelEmulatorProcess &) = delete;

    // "http://127.0.0.1:PORT", or empty when it did not start.
    const QString &base() const { return m_base; }
    // Its request log, one "METHOD /path STATUS" a line, without the requests for it.
    QStringList requestLog() const;

private:
    QProcess m_process;
    QString m_base;
};

} // namespace apptest
