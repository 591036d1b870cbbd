// SPDX-License-Identifier: GPL-3.0-or-later
#include "photo_stepper.h"

#include <QUrl>

namespace intake {

PhotoStepper::PhotoStepper(QObject *parent) : QObject(parent), m_download(this)
{
    connect(&m_download, &PictureDownload::downloaded, this, &PhotoStepper::handleDownloaded);
    connect(&m_download, &PictureDownload::downloadFailed, this, &PhotoStepper::handleDownloadFailed);
}

bool PhotoStepper::start(PhotoStep step, qint64 counter)
{
    // A second start() leaves the counter, the attempt count and the running download untouched.
    if (m_running)
        return false;
    m_running = true;
    // The count restarts for each command, so maxIds limits every command on its own.
    m_attempts = 0;
    tryId(step, firstPhotoId(step, counter));
    return true;
}

void PhotoStepper::stop()
{
    if (!m_running)
        return;
    // The Stopped report comes back through handleDownloadFailed(), and that path clears
    // m_running, not this one.
    m_download.abort(); // reports Stopped, which ends the command
}

void PhotoStepper::tryId(PhotoStep step, qint64 id)
{
    m_step = step;
    m_id = id;
    // m_photoBase is read on every attempt, including retries.
    m_address = photoAddress(id, m_photoBase);
    ++m_attempts;
    // The counter moves before the download, so after a failure or stop the caller's counter is on
    // the id that was tried.
    emit counterChanged(id);
    if (titleBeforeDownload(step))
        emit titleChanged(stepTitle(step, id));
    emit attemptStarted(id, m_address, m_attempts);
    m_download.LoadImageFromURLToBitmap(QUrl(m_address));
}

void PhotoStepper::handleDownloaded(const QString &path)
{
    PhotoFound found{m_step, m_id, m_address, path, {}};
    if (!titleBeforeDownload(m_step))
        found.title = stepTitle(m_step, m_id);
    // m_running is cleared before the signal, so a slot handling photoFound can call start()
    // again.
    end();
    emit photoFound(found);
}

void PhotoStepper::handleDownloadFailed(DownloadFailure failure, const QString &reason)
{
    switch (failure) {
    case DownloadFailure::Stopped:
        end();
        emit steppingFailed(stoppedText());
        return;
    case DownloadFailure::SaveFailed:
        // The disk, not the id, is at fault: another id would fail the same way.
        end();
        emit steppingFailed(notSavedText(m_download.targetPath(), reason));
        return;
    case DownloadFailure::NoReply:
    case DownloadFailure::TimedOut:
    case DownloadFailure::NotOk:
    case DownloadFailure::TooLarge:
    case DownloadFailure::NotAPicture: // a web page in place of the photo: as if missing
        break;
    }
    // This is logged before the limit check, so the last failed id is reported too.
    emit attemptFailed(m_id, reason);
    // With the default of 50, the 50th failed id ends the command instead of starting a 51st
    // download.
    if (m_attempts >= m_maxIds) {
        const qint64 lastId = m_id;
        end();
        emit steppingFailed(gaveUpText(m_attempts, lastId));
        return;
    }
    // The next id derives from the failed one, e.g. Back1 failing at 40 tries Back1 at 38.
    const PhotoRetry retry = retryAfterFailure(m_step, m_id);
    tryId(retry.step, retry.id);
}

void PhotoStepper::end()
{
    m_running = false;
}

QString PhotoStepper::stoppedText()
{
    return QStringLiteral("Загрузка фото остановлена");
}

QString PhotoStepper::gaveUpText(int ids, qint64 lastId)
{
    return QStringLiteral("Не удалось загрузить фото, проверено номеров: %1 (последний %2)").arg(ids).arg(lastId);
}

QString PhotoStepper::notSavedText(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось сохранить %1: %2").arg(path, reason);
}

} // namespace intake
