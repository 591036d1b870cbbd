// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/photo_source.h"
#include "intake/picture_download.h"

#include <QObject>
#include <QString>

namespace intake {

// What a stock-photo command found.
struct PhotoFound {
    PhotoStep step = PhotoStep::Current; // the command that succeeded (F1 after a failed F2, say)
    qint64 id = 0;    // the photo's id, which is also the counter now
    QString address;  // its address, for the log
    QString path;     // the file it was saved to ("upl.jpg")
    QString title;    // for Back1: the title to set once the preview is loaded; else empty
};

// Runs one stock-photo command (F1..F4 or `fotarin1Click`) with its retry pattern:
// after each failed download the counter moves as retryAfterFailure() says and the
// next id is tried, without ever blocking the caller's thread. Unlike the endless
// retrying of old, it gives up after `maxIds` ids, and stop() (Escape) ends it at once.
// The counter is the caller's (`imcnt`): start() takes it, counterChanged() hands
// every move back. Lives on one thread.
class PhotoStepper : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxIds = 50;

    explicit PhotoStepper(QObject *parent = nullptr);

    // The downloader, to set its time-out and target file.
    PictureDownload &download() { return m_download; }

    // A value checkedPhotoBase() accepted; applies to commands started after the call.
    void setPhotoBase(const QString &base) { m_photoBase = base; }
    QString photoBase() const { return m_photoBase; }
    // How many ids one command tries before giving up (at least 1).
    void setMaxIds(int maxIds) { m_maxIds = maxIds < 1 ? 1 : maxIds; }
    int maxIds() const { return m_maxIds; }

    bool running() const { return m_running; }

    // Starts `step` from the counter value `counter`. False (and nothing happens)
    // while another command is still running.
    bool start(PhotoStep step, qint64 counter);

    // Ends the running command at once with steppingFailed(stoppedText()); the counter
    // stays on the id that was being tried. Does nothing when idle.
    void stop();

    static QString stoppedText();
    static QString gaveUpText(int ids, qint64 lastId);
    static QString notSavedText(const QString &path, const QString &reason);

signals:
    // The counter moved (before each download); the window's `imcnt` follows it.
    void counterChanged(qint64 counter);
    // F1..F3: the window title, set before each download.
    void titleChanged(const QString &title);
    // A download of `address` starts; `attempt` counts from 1.
    void attemptStarted(qint64 id, const QString &address, int attempt);
    // A download failed and the next id will be tried (for logs; the operator is not told).
    void attemptFailed(qint64 id, const QString &reason);
    // The command ends with a picture file.
    void photoFound(const intake::PhotoFound &found);
    // The command ends without one; `statusText` is for the status line.
    void steppingFailed(const QString &statusText);

private:
    void tryId(PhotoStep step, qint64 id);
    void handleDownloaded(const QString &path);
    void handleDownloadFailed(DownloadFailure failure, const QString &reason);
    void end();

    PictureDownload m_download;
    QString m_photoBase = QString::fromLatin1(kDefaultPhotoBase);
    int m_maxIds = kDefaultMaxIds;
    bool m_running = false;
    PhotoStep m_step = PhotoStep::Current;
    qint64 m_id = 0;
    QString m_address;
    int m_attempts = 0;
};

} // namespace intake
