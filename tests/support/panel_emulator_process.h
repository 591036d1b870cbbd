// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// The panel emulator palimar-panel, started on a free port of 127.0.0.1. Its program
// is PALIMAR_PANEL, which the test program defines.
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
    // The body of a GET of `path` ("/frame.png"); empty when it failed.
    QByteArray get(const QString &path) const;

private:
    QProcess m_process;
    QString m_base;
};

} // namespace testsupport
