// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

class QSaveFile;

namespace intake {

// Why a download gave no picture file.
enum class DownloadFailure {
    NoReply,     // no connection, TLS refused, reset: the request did not complete
    TimedOut,    // nothing moved for the idle time-out, or the whole took too long
    NotOk,       // completed with a status other than 200, a redirect among them
    TooLarge,    // the body is (or says it is) over the size cap
    NotAPicture, // a 200 whose body is no picture the target's name can be read as
    SaveFailed,  // the body could not be written to the target file
    Stopped,     // abort() ended it
};

// `LoadImageFromURLToBitmap`: one GET of a picture address, its body saved to a file.
// Asynchronous: the caller's thread never waits. Redirects are not followed and only
// a completed request with status exactly 200 counts. The body streams to a temporary
// file, never whole into memory, and is renamed over the target only when it is
// complete, within the size cap and a picture the target's extension reads (a web
// page served with 200 is refused), so a failed download never leaves the target
// changed. TLS certificates are verified (Qt's default). Lives on one thread; one
// download at a time.
class PictureDownload : public QObject {
    Q_OBJECT
public:
    // Each network wait (connecting, waiting for the reply, between two pieces of the
    // body) may last this long.
    static constexpr std::chrono::milliseconds kDefaultTimeout{90'000};
    // The whole download, first byte to last, may last this long: a body that drips
    // a byte now and then never trips the idle time-out.
    static constexpr std::chrono::milliseconds kDefaultTotalTimeout{300'000};
    // The largest body taken. Phone photos of 108 MP stay well below it.
    static constexpr qint64 kDefaultMaxBytes = qint64(64) * 1024 * 1024;
    // Relative to the current directory, overwritten by every successful download.
    static constexpr const char *kDefaultFileName = "upl.jpg";

    explicit PictureDownload(QObject *parent = nullptr);
    ~PictureDownload() override;

    // All apply to downloads started after the call.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setTotalTimeout(std::chrono::milliseconds timeout) { m_totalTimeout = timeout; }
    void setMaxBytes(qint64 maxBytes) { m_maxBytes = maxBytes; }
    qint64 maxBytes() const { return m_maxBytes; }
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
    void handleMetaData();
    void handleReadyRead();
    void handleFinished();
    [[nodiscard]] bool statusIsOk() const;
    [[nodiscard]] bool writeAvailable();
    // Ends the download under way with `failure` at once.
    void fail(DownloadFailure failure, const QString &reason);
    void finish();

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QTimer m_deadline;
    QByteArray m_head; // the body's first bytes, to tell what it holds
    qint64 m_received = 0;
    QString m_saveError;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    std::chrono::milliseconds m_totalTimeout = kDefaultTotalTimeout;
    qint64 m_maxBytes = kDefaultMaxBytes;
    QString m_targetPath = QString::fromLatin1(kDefaultFileName);
};

} // namespace intake
