// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QSaveFile;

namespace intake {

// Why a download gave no picture file.
enum class DownloadFailure {
    NoReply,    // no connection, TLS refused, reset: the request did not complete
    TimedOut,   // nothing moved for the whole time-out
    NotOk,      // completed with a status other than 200, a redirect among them
    SaveFailed, // the body could not be written to the target file
    Stopped,    // abort() ended it
};

// `LoadImageFromURLToBitmap`: one GET of a picture address, its body saved to a file.
// Asynchronous: the caller's thread never waits. Redirects are not followed and only
// a completed request with status exactly 200 counts; its body is written, whatever
// it holds, through a temporary file renamed over the target, so a failed download
// never leaves the target changed. TLS certificates are verified (Qt's default).
// Lives on one thread; one download at a time.
class PictureDownload : public QObject {
    Q_OBJECT
public:
    // Each network wait (connecting, waiting for the reply, between two pieces of the
    // body) may last this long.
    static constexpr std::chrono::milliseconds kDefaultTimeout{90'000};
    // Relative to the current directory, overwritten by every successful download.
    static constexpr const char *kDefaultFileName = "upl.jpg";

    explicit PictureDownload(QObject *parent = nullptr);
    ~PictureDownload() override;

    // Both apply to downloads started after the call.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setTargetPath(const QString &path) { m_targetPath = path; }
    QString targetPath() const { return m_targetPath; }

    bool busy() const { return m_reply != nullptr; }

    // Starts the download of `AURL`; ends with downloaded() or downloadFailed().
    // Must not be called while busy().
    void LoadImageFromURLToBitmap(const QUrl &AURL);

    // Ends the download under way at once with downloadFailed(Stopped); nothing is
    // written. Does nothing when idle.
    void abort();

signals:
    void downloaded(const QString &path);
    // `reason` is a short text for the log, e.g. "HTTP 404 Not Found".
    void downloadFailed(intake::DownloadFailure failure, const QString &reason);

private:
    void handleReadyRead();
    void handleFinished();
    [[nodiscard]] bool statusIsOk() const;
    [[nodiscard]] bool writeAvailable();
    void finish();

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QString m_saveError;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    QString m_targetPath = QString::fromLatin1(kDefaultFileName);
};

} // namespace intake
