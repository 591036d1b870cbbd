// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_download.h"

#include "intake/picture_format.h"

#include <QFileInfo>
#include <QNetworkRequest>
#include <QSaveFile>

#include <cassert>
#include <cerrno>
#include <cstring>

namespace intake {

namespace {

constexpr int kHttpOk = 200;
// Enough of the body to tell its format, an SVG's opening included.
constexpr qsizetype kHeadBytes = 4096;
// What the network thread may read ahead of us. Without a bound it reads a fast body
// into memory faster than it can be written out, and the pile is then handed over in
// one piece that takes seconds to write while nothing else (a stop) gets a turn.
constexpr qint64 kReadAheadBytes = 1024 * 1024;

QString mebibytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 4) + QStringLiteral(" MiB");
}

// Whether a body beginning with `head`, saved as `targetPath`, can be read back: the
// extension picks the decoder (see ruleForExtension), so "upl.jpg" must hold a JPEG.
bool readableAs(const QString &targetPath, QByteArrayView head)
{
    const ContentFormat format = sniffContent(head);
    switch (ruleForExtension(QFileInfo(targetPath).suffix())) {
    case ExtensionRule::Bitmap: return format == ContentFormat::Bitmap;
    case ExtensionRule::Jpeg: return format == ContentFormat::Jpeg;
    case ExtensionRule::ByContent: return format != ContentFormat::Unrecognised;
    case ExtensionRule::Icon: return head.startsWith(QByteArrayView("\0\0\1\0", 4));
    case ExtensionRule::Heif: return head.size() >= 8 && head.sliced(4, 4) == "ftyp";
    case ExtensionRule::Metafile:
    case ExtensionRule::Unknown: break;
    }
    return false;
}

} // namespace

PictureDownload::PictureDownload(QObject *parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(DownloadFailure::TimedOut, QStringLiteral("the download took longer than %1 s")
                                            .arg(double(m_totalTimeout.count()) / 1000.0));
    });
}

PictureDownload::~PictureDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void PictureDownload::LoadImageFromURLToBitmap(const QUrl &AURL)
{
    assert(!busy());
    QNetworkRequest request(AURL);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    m_saveError.clear();
    m_file.reset();
    m_head.clear();
    m_received = 0;
    m_reply = m_network.get(request);
    m_reply->setReadBufferSize(kReadAheadBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PictureDownload::handleMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &PictureDownload::handleReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PictureDownload::handleFinished);
    m_deadline.start(m_totalTimeout);
}

void PictureDownload::abort()
{
    if (!m_reply)
        return;
    fail(DownloadFailure::Stopped, QStringLiteral("stopped"));
}

void PictureDownload::fail(DownloadFailure failure, const QString &reason)
{
    finish();
    emit downloadFailed(failure, reason);
}

bool PictureDownload::statusIsOk() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == kHttpOk;
}

// A body that says ahead that it is too large is refused before a byte of it is read.
void PictureDownload::handleMetaData()
{
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (statusIsOk() && length.isValid() && length.toLongLong() > m_maxBytes) {
        fail(DownloadFailure::TooLarge, QStringLiteral("the photo is %1, more than the %2 allowed")
                                            .arg(mebibytes(length.toLongLong()), mebibytes(m_maxBytes)));
    }
}

// The body goes to disk piece by piece, so a large reply never sits in memory whole.
// Bodies of other statuses are read and dropped.
void PictureDownload::handleReadyRead()
{
    if (!statusIsOk() || !m_saveError.isEmpty()) {
        m_reply->readAll();
        return;
    }
    if (m_received + m_reply->bytesAvailable() > m_maxBytes) {
        fail(DownloadFailure::TooLarge, QStringLiteral("the photo is larger than the %1 allowed").arg(mebibytes(m_maxBytes)));
        return;
    }
    if (!writeAvailable())
        m_reply->abort(); // finished() follows and reports the save error
}

bool PictureDownload::writeAvailable()
{
    if (!m_file) {
        m_file = std::make_unique<QSaveFile>(m_targetPath);
        if (!m_file->open(QIODevice::WriteOnly)) {
            m_saveError = m_file->errorString();
            return false;
        }
    }
    const QByteArray piece = m_reply->readAll();
    m_received += piece.size();
    if (m_head.size() < kHeadBytes)
        m_head += piece.left(kHeadBytes - m_head.size());
    // Flushed at once, so a full disk is reported by the write that hit it, not later
    // by the rename. Qt words some write errors "Unknown error"; the system's own words
    // ("No space left on device") say what happened.
    errno = 0;
    if (m_file->write(piece) != piece.size() || !m_file->flush()) {
        const int code = errno;
        m_saveError = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : m_file->errorString();
        return false;
    }
    return true;
}

void PictureDownload::handleFinished()
{
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QString errorText = m_reply->errorString();

    if (!m_saveError.isEmpty())
        return fail(DownloadFailure::SaveFailed, m_saveError);
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return fail(DownloadFailure::TimedOut, errorText);
    if (status != kHttpOk && status != 0)
        return fail(DownloadFailure::NotOk, QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
    if (error != QNetworkReply::NoError || status != kHttpOk)
        return fail(DownloadFailure::NoReply, errorText);
    if (!writeAvailable())
        return fail(DownloadFailure::SaveFailed, m_saveError);
    if (!readableAs(m_targetPath, m_head)) {
        return fail(DownloadFailure::NotAPicture,
                    QStringLiteral("the reply is no picture that %1 can hold").arg(QFileInfo(m_targetPath).fileName()));
    }
    if (!m_file->commit())
        return fail(DownloadFailure::SaveFailed, m_file->errorString());
    const QString path = m_targetPath;
    finish();
    emit downloaded(path);
}

// Drops the reply and any unfinished temporary file; the target stays as it was.
void PictureDownload::finish()
{
    m_deadline.stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    m_file.reset(); // an uncommitted QSaveFile removes its temporary file
    if (reply) {
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
}

} // namespace intake
