// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/fake_http_host.h"
#include "support/panel_emulator_process.h"

#include <QByteArray>
#include <QColor>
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

using testsupport::PanelEmulatorProcess;

} // namespace apptest
