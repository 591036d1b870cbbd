// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace frame {

// What one panel last got and what last went wrong with it.
struct PanelStatus {
    QString panel;      // its name ("hall"), unique in a book
    QString host;       // its controller's address
    QString lastFrame;  // the picture the last frame sent was made of: a file or photo name
    QByteArray digest;  // that frame's frameDigest(), 32 bytes; empty before the first
    QDateTime sentAt;   // null before the first
    QString lastError;  // the last failure's text, kept after later successes
    QDateTime failedAt; // null when it never failed

    friend bool operator==(const PanelStatus &, const PanelStatus &) = default;
};

// The frame's account of its panels, kept in a small file so `palimar-cli status` can
// show it while the frame runs. Written whole to a temporary file renamed over the old
// one, so a reader never sees half of it.
class StatusBook {
public:
    void recordSent(const QString &panel, const QString &host, const QString &frame, const QByteArray &digest,
                    const QDateTime &when);
    void recordFailure(const QString &panel, const QString &host, const QString &error, const QDateTime &when);

    // In the order the panels were first recorded.
    const std::vector<PanelStatus> &panels() const { return m_panels; }
    [[nodiscard]] const PanelStatus *find(const QString &panel) const;

    [[nodiscard]] conversion::Status save(const QString &path) const;
    // An error names the file and what is wrong with it; a missing file is one too
    // ("the frame has not run yet").
    [[nodiscard]] static conversion::Result<StatusBook> load(const QString &path);

    // A line per panel for people, e.g.
    // "hall (http://192.168.1.50): IMG_0042.jpg sent 2026-12-13 07:30:02; last error 2026-12-13 04:10:00: …"
    [[nodiscard]] QStringList describe() const;

private:
    PanelStatus &entry(const QString &panel, const QString &host);

    std::vector<PanelStatus> m_panels;
};

} // namespace frame
