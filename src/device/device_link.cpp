// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/device_link.h"

#include "conversion/frame_file.h"
#include "device/get_request.h"
#include "device/multipart_body.h"
#include "device/reply_watch.h"
#include "device/system_proxy.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>

namespace device {

DeviceLink::DeviceLink(DeviceHost &host, QObject *parent) : QObject(parent), m_host(host)
{
    // Registered so that RequestResult can be carried by queued signal connections.
    qRegisterMetaType<RequestResult>();
    // Both managers start with no proxy; the upload manager's proxy is replaced before each POST.
    for (QNetworkAccessManager *manager : {&m_direct, &m_upload}) {
        manager->setProxy(QNetworkProxy::NoProxy);
        // The controller never redirects; a POST must not wander off to another host.
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
}

DeviceLink::~DeviceLink()
{
    // Requests still under way must not call back into a half-destroyed link.
    for (QNetworkAccessManager *manager : {&m_direct, &m_upload}) {
        for (QNetworkReply *reply : manager->findChildren<QNetworkReply *>()) {
            // Disconnecting first matters: abort() makes the reply finish at once, which would
            // otherwise run a completion into this object.
            reply->disconnect();
            reply->abort();
        }
    }
}

QString DeviceLink::baseAddress() const
{
    // Blanks and control characters alike, as the operator may paste either.
    const QString text = m_host.hostText();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

bool DeviceLink::beginCommand(Command command, const char *statusText)
{
    if (m_host.stopRequested()) {
        // A stopped command still reports chainFinished, so the owner learns that the chain is
        // over.
        emit chainFinished();
        return false;
    }
    emit commandStarted(command, QString::fromUtf8(statusText));
    return true;
}

void DeviceLink::erase()
{
    if (!beginCommand(Command::Erase, kEraseStatus))
        return;
    startGet(baseAddress() + QStringLiteral("/erase"), &DeviceLink::eraseCompleted);
}

void DeviceLink::eraseCompleted(GetRequest &Sender)
{
    // The count drops before erased is emitted, and upload() raises it again if it gets as far as
    // a POST.
    requestEnded();
    emit erased(Sender.result);
    // The upload follows whether or not the erase reached the controller.
    upload();
}

void DeviceLink::upload()
{
    if (!beginCommand(Command::Upload, kUploadStatus))
        return;
    // Writes the host's current frame to the frame file; a failed write ends the chain here
    // without show, unlike a file that cannot be found or read afterwards.
    const conversion::Status saved =
        conversion::SaveBytesToFile(m_host.frame(), QFile::encodeName(m_frameFilePath).toStdString());
    if (!saved) {
        emit uploadFailed(QStringLiteral("Error: ") + QString::fromStdString(saved.error().message));
        emit chainFinished();
        return;
    }
    const QString url = baseAddress() + QStringLiteral("/upload");
    // A missing or unreadable file is reported as a request that got no reply, so it goes through
    // uploadEnded and may still lead to show.
    if (!QFileInfo::exists(m_frameFilePath)) {
        uploadEnded({url, false, 0,
                     QStringLiteral("Error: the frame file %1 is missing").arg(m_frameFilePath), {}});
        return;
    }
    SendFile(url, m_frameFilePath);
}

void DeviceLink::SendFile(const QString &url_media, const QString &fn)
{
    // The whole file is read into memory, and the part is named after the path's file name only,
    // e.g. arrayadr.bin.
    QFile file(fn);
    if (!file.open(QIODevice::ReadOnly)) {
        uploadEnded({url_media, false, 0,
                     QStringLiteral("Error: cannot read %1: %2").arg(fn, file.errorString()), {}});
        return;
    }
    PostFileMultipart(url_media, QString::fromUtf8(kUploadField), QFileInfo(fn).fileName(),
                      file.readAll());
}

void DeviceLink::PostFileMultipart(const QString &url, const QString &fieldName,
                                   const QString &fileName, const QByteArray &source)
{
    const QByteArray boundary = newMultipartBoundary();
    // The system proxy is chosen per upload, for this URL.
    m_upload.setProxy(uploadProxy(QUrl(url)));

    const QByteArray body = buildMultipartBody(boundary, fieldName, fileName, source);
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Content-Type", multipartContentType(boundary));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Counted before the POST starts; the completion below takes it off again.
    ++m_requestsUnderWay;
    QNetworkReply *reply = m_upload.post(request, body);
    watchReply(reply, m_timeouts, [this, url](const RequestResult &result) {
        requestEnded();
        RequestResult withUrl = result;
        // The result carries the URL text this upload was given, not the one watchReply read back
        // from the reply.
        withUrl.url = url;
        uploadEnded(withUrl);
    });
}

void DeviceLink::uploadEnded(const RequestResult &result)
{
    if (result.replied)
        emit uploaded(result);
    else
        emit uploadFailed(result.resultText);
    // showAfterUpload is read now, after the POST has ended, so a change made while it was under
    // way counts.
    if (m_host.showAfterUpload())
        show();
    else
        emit chainFinished();
}

void DeviceLink::show()
{
    if (!beginCommand(Command::Show, kShowStatus))
        return;
    const QString suffix = m_host.showWithoutWhite() ? QStringLiteral("2") : QString();
    startGet(baseAddress() + QStringLiteral("/view") + suffix, &DeviceLink::RequestCompleted);
}

void DeviceLink::RequestCompleted(GetRequest &Sender)
{
    requestEnded();
    emit shown(Sender.result);
    emit chainFinished();
}

void DeviceLink::startGet(const QString &url, void (DeviceLink::*completion)(GetRequest &))
{
    // The GetRequest is a child of this link and deletes itself after its completion; the member
    // pointer lets erase and show share this path.
    auto *request = new GetRequest(
        m_direct, url, [this, completion](GetRequest &Sender) { (this->*completion)(Sender); },
        m_timeouts, this);
    ++m_requestsUnderWay;
    request->start();
}

void DeviceLink::requestEnded()
{
    // Paired with the increments in startGet and PostFileMultipart; busy() reads this count.
    --m_requestsUnderWay;
}

} // namespace device
