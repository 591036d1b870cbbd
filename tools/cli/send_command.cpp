// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-cli send: the controller's erase, upload and show commands on a frame file.
#include "send_command.h"

#include "command_application.h"
#include "commands.h"
#include "stop_signals.h"

#include "conversion/frame_file.h"
#include "conversion/result.h"
#include "device/controller_address.h"
#include "device/device_link.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace cli {

namespace {

const QString kHost = QStringLiteral("host");
const QString kView = QStringLiteral("view");
const QString kView2 = QStringLiteral("view2");
const QString kNoErase = QStringLiteral("no-erase");
const QString kNoShow = QStringLiteral("no-show");

// What the device link reads, fixed by the options; a stop signal stops it.
class CommandLineHost : public device::DeviceHost {
public:
    // Keeps a reference to the request, not a copy, so the request must outlive this object; in
    // sendFrame it outlives both the host and the link. The frame bytes are moved in and owned
    // here.
    CommandLineHost(const SendRequest &request, conversion::FrameBuffer data)
        : m_request(request), m_data(std::move(data))
    {
    }

    QString hostText() const override { return m_request.host; }
    // Reads the process-wide flag that markStop sets on SIGINT or SIGTERM; sendFrame installs
    // those handlers through watchStopSignals before the chain starts.
    bool stopRequested() const override { return stopSignalFlag().load(); }
    bool showAfterUpload() const override { return m_request.show; }
    bool showWithoutWhite() const override { return m_request.withoutWhite; }
    const conversion::FrameBuffer &frame() const override { return m_data; }

private:
    const SendRequest &m_request;
    conversion::FrameBuffer m_data;
};

// A replied request reads as its status code, a space and its result text. A request that got no
// reply reads as the result text alone, which then carries the failure.
QString describe(const device::RequestResult &result)
{
    return result.replied ? QStringLiteral("%1 %2").arg(result.statusCode).arg(result.resultText)
                          : result.resultText;
}

// Prints how a request ended; true unless it could not be made at all.
bool report(const char *method, const device::RequestResult &result, bool non2xxIsError)
{
    // Each step is printed to stdout and flushed at once, so its line comes out before any stderr
    // message about the same step.
    std::printf("  %s %s: %s\n", method, qPrintable(result.url), qPrintable(describe(result)));
    std::fflush(stdout);
    if (!result.replied) {
        std::fprintf(stderr, "palimar-cli send: %s %s failed: %s\n", method, qPrintable(result.url),
                     qPrintable(result.resultText));
        return false;
    }
    // A reply outside 2xx is an error only when non2xxIsError is set (the upload) and only a
    // warning for erase and show. The body is trimmed and cut to its first 200 bytes.
    if (!result.succeeded()) {
        std::fprintf(stderr, "palimar-cli send: %s: the controller answered %s to %s %s: %s\n",
                     non2xxIsError ? "error" : "warning", qPrintable(describe(result)), method,
                     qPrintable(result.url), result.body.trimmed().left(200).constData());
        return !non2xxIsError;
    }
    return true;
}

// Reads the whole file with no size check; sendFrame compares the size with kFrameBytes
// afterwards.
[[nodiscard]] conversion::Result<conversion::FrameBuffer> readFrame(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return conversion::Error{QStringLiteral("cannot read '%1': %2")
                                     .arg(path, file.errorString())
                                     .toStdString()};
    }
    const QByteArray bytes = file.readAll();
    return conversion::FrameBuffer(bytes.cbegin(), bytes.cend());
}

void addSendOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Sends a frame file to the panel's controller: GET /erase, POST /upload (multipart, "
        "file \"arrayadr.bin\"), GET /view2 (or /view)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FRAME"),
                                 QStringLiteral("Frame file to send (default: arrayadr.bin)."),
                                 QStringLiteral("[FRAME]"));
    // --view2 only takes part in the conflict check in readSendRequest, because leaving out --view
    // already gives the same result.
    parser.addOptions({
        {kHost, QStringLiteral("The controller's base address, e.g. http://192.168.1.50."),
         QStringLiteral("URL")},
        {kView, QStringLiteral("Show through /view (with white).")},
        {kView2, QStringLiteral("Show through /view2, without white (default).")},
        {kNoErase, QStringLiteral("Do not send /erase first.")},
        {kNoShow, QStringLiteral("Do not send the show command after the upload.")},
    });
}

// Checks run in this order: more than one FRAME, then a missing or blank --host, then --view with
// --view2. The first problem found is the one reported.
[[nodiscard]] conversion::Result<SendRequest> readSendRequest(const QCommandLineParser &parser)
{
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return conversion::Error{"only one FRAME may be given"};
    // A host made only of whitespace is rejected, but the value kept below is not trimmed;
    // checkedControllerAddress in sendFrame judges it further.
    if (!parser.isSet(kHost) || parser.value(kHost).trimmed().isEmpty())
        return conversion::Error{"missing --host URL"};
    if (parser.isSet(kView) && parser.isSet(kView2))
        return conversion::Error{"--view and --view2 exclude each other"};
    SendRequest request;
    if (!positional.isEmpty())
        request.framePath = positional.front();
    request.host = parser.value(kHost);
    // withoutWhite is true unless --view is given, so no flag and --view2 both show through
    // /view2.
    request.withoutWhite = !parser.isSet(kView);
    request.erase = !parser.isSet(kNoErase);
    request.show = !parser.isSet(kNoShow);
    return request;
}

} // namespace

QCommandLineOption sendOption()
{
    return {QStringLiteral("send"),
            QStringLiteral("After converting, send the frame to the controller at URL "
                           "(erase, upload, show)."),
            QStringLiteral("URL")};
}

// Validates the address before it reads the file, so a bad --host fails even when the frame file
// is missing.
int sendFrame(const SendRequest &request)
{
    if (auto host = device::checkedControllerAddress(request.host); !host) {
        std::fprintf(stderr, "palimar-cli send: %s\n", host.error().message.c_str());
        return 1;
    }
    conversion::Result<conversion::FrameBuffer> data = readFrame(request.framePath);
    if (!data) {
        std::fprintf(stderr, "palimar-cli send: %s\n", data.error().message.c_str());
        return 1;
    }
    // A wrong size only produces a warning: the bytes are still sent as they are.
    if (data->size() != conversion::kFrameBytes) {
        std::fprintf(stderr, "palimar-cli send: warning: '%s' holds %zu bytes, a frame has %zu\n",
                     qPrintable(request.framePath), data->size(), conversion::kFrameBytes);
    }
    // The link writes the frame file before each upload; a folder of our own keeps
    // that from touching the user's files, and its name is the one the controller wants.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "palimar-cli send: cannot make a temporary folder: %s\n",
                     qPrintable(folder.errorString()));
        return 1;
    }
    // The frame buffer moves into the host here, and `data` is not used after this line.
    CommandLineHost host(request, std::move(*data));
    device::DeviceLink link(host);
    // The link writes the frame to this path inside the temporary folder, under the name
    // kFrameFileName. The folder and the file are removed when `folder` goes out of scope.
    link.setFrameFilePath(folder.filePath(QString::fromLatin1(conversion::kFrameFileName)));

    // Each handler does `report(...) && ok`, so report always runs and prints, and one failed step
    // keeps ok false for the rest of the chain.
    bool ok = true;
    QObject::connect(&link, &device::DeviceLink::commandStarted,
                     [](device::DeviceLink::Command, const QString &statusText) {
                         std::printf("%s\n", qPrintable(statusText));
                         std::fflush(stdout);
                     });
    QObject::connect(&link, &device::DeviceLink::erased, [&ok](const device::RequestResult &result) {
        ok = report("GET", result, false) && ok;
    });
    QObject::connect(&link, &device::DeviceLink::uploaded, [&ok](const device::RequestResult &result) {
        ok = report("POST", result, true) && ok;
    });
    // Unlike a reply outside 2xx, an upload that fails in the link always counts as a failure,
    // with no warning-only case.
    QObject::connect(&link, &device::DeviceLink::uploadFailed, [&ok](const QString &message) {
        std::printf("  POST: %s\n", qPrintable(message));
        std::fflush(stdout);
        std::fprintf(stderr, "palimar-cli send: upload failed: %s\n", qPrintable(message));
        ok = false;
    });
    QObject::connect(&link, &device::DeviceLink::shown, [&ok](const device::RequestResult &result) {
        ok = report("GET", result, false) && ok;
    });
    QEventLoop loop;
    // The loop ends either at chainFinished or at a stop signal, whichever comes first.
    QObject::connect(&link, &device::DeviceLink::chainFinished, &loop, &QEventLoop::quit);
    // A stop drops the request under way (the link aborts it when it goes) and the
    // temporary folder with the frame file in it.
    bool stopped = false;
    watchStopSignals(&loop, [&loop, &stopped] {
        stopped = true;
        loop.quit();
    });
    // Queued, so the loop is running before the first report arrives.
    QMetaObject::invokeMethod(&link, request.erase ? &device::DeviceLink::erase : &device::DeviceLink::upload,
                              Qt::QueuedConnection);
    // The chain starts at erase, or at upload when --no-erase was given; the link drives the
    // following steps.
    loop.exec();
    // A stop signal gives exit code 1 even if every step so far succeeded.
    if (stopped) {
        std::fprintf(stderr, "palimar-cli send: stopped\n");
        return 1;
    }
    return ok ? 0 : 1;
}

// When startCommand sets an exit code, that code is returned at once and no request is read or
// sent.
int runSend(int argc, char **argv)
{
    QCommandLineParser parser;
    addSendOptions(parser);
    const CommandStart start = startCommand("send", parser, argc, argv);
    if (start.exitCode)
        return *start.exitCode;
    const conversion::Result<SendRequest> request = readSendRequest(parser);
    if (!request) {
        std::fprintf(stderr, "palimar-cli send: %s\n", request.error().message.c_str());
        return 1;
    }
    return sendFrame(request.value());
}

} // namespace cli
