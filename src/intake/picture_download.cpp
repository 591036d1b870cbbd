// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_download.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <cassert>

namespace intake {

namespace {
constexpr int kHttpOk = 200;
}

PictureDownload::PictureDownload(QObject *parent) : QObject(parent) {}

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
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &PictureDownload::handleReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PictureDownload::handleFinished);
}

void PictureDownload::abort()
{
    if (!m_reply)
        return;
    finish();
    emit downloadFailed(DownloadFailure::Stopped, QStringLiteral("stopped"));
}

bool PictureDownload::statusIsOk() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == kHttpOk;
}

// The body goes to disk piece by piece, so a large reply never sits in memory whole.
// Bodies of other statuses are read and dropped.
void PictureDownload::handleReadyRead()
{
    if (!statusIsOk() || !m_saveError.isEmpty()) {
        m_reply->readAll();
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
    if (m_file->write(piece) != piece.size()) {
        m_saveError = m_file->errorString();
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

    if (!m_saveError.isEmpty()) {
        const QString saveError = m_saveError;
        finish();
        emit downloadFailed(DownloadFailure::SaveFailed, saveError);
        return;
    }
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        finish();
        emit downloadFailed(DownloadFailure::TimedOut, errorText);
        return;
    }
    if (status != kHttpOk && status != 0) {
        finish();
        emit downloadFailed(DownloadFailure::NotOk, QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
        return;
    }
    if (error != QNetworkReply::NoError || status != kHttpOk) {
        finish();
        emit downloadFailed(DownloadFailure::NoReply, errorText);
        return;
    }
    // An empty body still makes an (empty) file, as any other completed 200 reply.
    if (!writeAvailable() || !m_file->commit()) {
        const QString saveError = m_saveError.isEmpty() ? m_file->errorString() : m_saveError;
        finish();
        emit downloadFailed(DownloadFailure::SaveFailed, saveError);
        return;
    }
    const QString path = m_targetPath;
    finish();
    emit downloaded(path);
}

// Drops the reply and any unfinished temporary file; the target stays as it was.
void PictureDownload::finish()
{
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
