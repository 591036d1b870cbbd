// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/frame_buffer.h"
#include "device/request_result.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

namespace device {

// What a command reads from whoever drives the link (the window, the command-line
// tool) at the moment it runs. All calls happen on the thread that owns the DeviceLink.
class DeviceHost {
public:
    virtual ~DeviceHost() = default;
    // The controller's base address as typed, e.g. " http://192.168.1.50 ".
    virtual QString hostText() const = 0;
    // The operator's stop request: while true every command does nothing.
    virtual bool stopRequested() const = 0;
    // Whether an upload goes on to show when its POST has ended, however it ended.
    virtual bool showAfterUpload() const = 0;
    // Show through /view2 instead of /view.
    virtual bool showWithoutWhite() const = 0;
    // The frame to upload as it is now (may be empty before the first conversion).
    virtual const conversion::FrameBuffer &frame() const = 0;
};

class GetRequest;

// The three controller commands and their chain: erase (GET base + "/erase"), whose
// completion runs the upload (POST base + "/upload" of the frame file), which runs
// show (GET base + "/view" or "/view2") when the host asks for it. Every request is
// asynchronous and bounded by `RequestTimeouts`, so the owner's thread never blocks.
// Lives on one thread (the user-interface thread); `host` must outlive it.
class DeviceLink : public QObject {
    Q_OBJECT
public:
    enum class Command { Erase, Upload, Show };
    Q_ENUM(Command)

    // The status text each command reports when it starts.
    static constexpr const char *kEraseStatus = "Подготовка места для загрузки на esp32";
    static constexpr const char *kUploadStatus = "Загрузка на esp32";
    static constexpr const char *kShowStatus = "Комманда на отображение картинки на esp32";
    // The form field and file name the controller's firmware looks for.
    static constexpr const char *kUploadField = "uploadedfile";

    explicit DeviceLink(DeviceHost &host, QObject *parent = nullptr);
    ~DeviceLink() override;

    // Applies to requests started after the call.
    void setTimeouts(RequestTimeouts timeouts) { m_timeouts = timeouts; }

    // Where each upload writes the frame before sending it; "arrayadr.bin" in the
    // current directory unless set. The multipart part carries this path's file name.
    void setFrameFilePath(const QString &path) { m_frameFilePath = path; }

    // True while any request of ours is under way.
    bool busy() const { return m_requestsUnderWay > 0; }

    // The base address with blanks and control characters trimmed off both ends;
    // paths are appended to it as they are, without adding or removing a slash.
    [[nodiscard]] QString baseAddress() const;

public slots:
    // Erase: does nothing while the stop request is set; otherwise GET base + "/erase",
    // whose completion (success or not) runs upload().
    void erase();
    // Upload: does nothing while the stop request is set; otherwise writes the frame to
    // the frame file and POSTs it. Runs show() when the POST has ended, however it
    // ended, if the host's showAfterUpload() says so then.
    void upload();
    // Show: does nothing while the stop request is set; otherwise GET base + "/view"
    // ("/view2" when the host shows without white).
    void show();

signals:
    // A command got past the stop request and starts its request; `statusText` is
    // the command's status text (kEraseStatus, kUploadStatus, kShowStatus).
    void commandStarted(device::DeviceLink::Command command, const QString &statusText);
    // Past tense: each reports a request that has ended.
    void erased(const device::RequestResult &result);
    // The POST was made and answered (any status); `result.succeeded()` tells 2xx,
    // `result.resultText` is the controller's reason phrase.
    void uploaded(const device::RequestResult &result);
    // No POST could be made or completed: the frame file could not be written or
    // read, the controller refused, reset or did not answer in time.
    void uploadFailed(const QString &message);
    void shown(const device::RequestResult &result);
    // A command ended without handing on to the next one (stopped, an upload not
    // followed by show, failed to write the frame, or the show request came back).
    void chainFinished();

private:
    // The opening of every command: a stop request ends the chain there (false);
    // otherwise the command is reported as started (true).
    [[nodiscard]] bool beginCommand(Command command, const char *statusText);
    // The show request's completion; only ends the chain.
    void RequestCompleted(GetRequest &Sender);
    void startGet(const QString &url, void (DeviceLink::*completion)(GetRequest &));
    void eraseCompleted(GetRequest &Sender);
    void SendFile(const QString &url_media, const QString &fn);
    void PostFileMultipart(const QString &url, const QString &fieldName,
                           const QString &fileName, const QByteArray &source);
    void uploadEnded(const RequestResult &result);
    void requestEnded();

    DeviceHost &m_host;
    RequestTimeouts m_timeouts;
    QString m_frameFilePath = QStringLiteral("arrayadr.bin");
    // Erase and show always go direct; uploads go through the system's proxy, which
    // a manager applies to every request it starts, hence a manager of their own.
    QNetworkAccessManager m_direct;
    QNetworkAccessManager m_upload;
    int m_requestsUnderWay = 0;
};

} // namespace device
