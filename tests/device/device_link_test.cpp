// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/device_link.h"

#include "device/multipart_body.h"
#include "device/reply_watch.h"
#include "fake_controller.h"
#include "fake_host.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace std::chrono_literals;

namespace {

const QString kErase = QStringLiteral("status: Подготовка места для загрузки на esp32");
const QString kUpload = QStringLiteral("status: Загрузка на esp32");
const QString kShow = QStringLiteral("status: Комманда на отображение картинки на esp32");

conversion::FrameBuffer patternFrame()
{
    conversion::FrameBuffer data(conversion::kFrameBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t((i * 7 + i / 4096) & 0xFF);
    return data;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray asBytes(const conversion::FrameBuffer &data)
{
    return QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
}

// A link with a recording host against a fake controller, writing its frame file
// into a temporary folder.
class DeviceLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(controller.start());
        host.host = controller.base();
        host.record(link);
        link.setFrameFilePath(framePath());
        link.setTimeouts({2000ms, 10000ms}); // generous: the machine may be busy
    }

    QString framePath() const { return folder.filePath(QStringLiteral("arrayadr.bin")); }

    // Waits for the chain to end; true if it did within `limit`.
    bool runToEnd(void (device::DeviceLink::*command)(), std::chrono::milliseconds limit = 5000ms)
    {
        QSignalSpy finished(&link, &device::DeviceLink::chainFinished);
        (link.*command)();
        return !finished.isEmpty() || finished.wait(int(limit.count()));
    }

    QTemporaryDir folder;
    FakeController controller;
    FakeHost host;
    device::DeviceLink link{host};
};

TEST_F(DeviceLinkTest, ChainErasesUploadsAndShows)
{
    host.showAfter = true;
    host.data = patternFrame();
    QSignalSpy started(&link, &device::DeviceLink::commandStarted);
    ASSERT_TRUE(runToEnd(&device::DeviceLink::erase));
    EXPECT_EQ(controller.targets(), (QList<QByteArray>{"/erase", "/upload", "/view2"}));
    EXPECT_EQ(host.events, (QStringList{kErase, kUpload, QStringLiteral("uploaded: OK"), kShow}));
    ASSERT_EQ(started.size(), 3);
    using Command = device::DeviceLink::Command;
    EXPECT_EQ(started.at(0).at(0).value<Command>(), Command::Erase);
    EXPECT_EQ(started.at(1).at(0).value<Command>(), Command::Upload);
    EXPECT_EQ(started.at(2).at(0).value<Command>(), Command::Show);
    EXPECT_FALSE(link.busy());
}

TEST_F(DeviceLinkTest, UploadNotFollowedByShowEndsTheChain)
{
    host.data = patternFrame();
    QSignalSpy uploaded(&link, &device::DeviceLink::uploaded);
    ASSERT_TRUE(runToEnd(&device::DeviceLink::erase));
    EXPECT_EQ(controller.targets(), (QList<QByteArray>{"/erase", "/upload"}));
    ASSERT_EQ(uploaded.size(), 1);
    EXPECT_TRUE(uploaded.first().first().value<device::RequestResult>().succeeded());
    EXPECT_EQ(host.events.last(), QStringLiteral("uploaded: OK"));
}

// Whether show follows is asked when the upload ends, not when the chain starts: an
// owner that showed in the meantime (and so wants no second show) is heard.
TEST_F(DeviceLinkTest, ShowAfterUploadIsAskedWhenTheUploadEnds)
{
    host.showAfter = true;
    host.data = patternFrame();
    QObject::connect(&link, &device::DeviceLink::commandStarted, [this](device::DeviceLink::Command command) {
        if (command == device::DeviceLink::Command::Upload)
            host.showAfter = false;
    });
    ASSERT_TRUE(runToEnd(&device::DeviceLink::erase));
    EXPECT_EQ(controller.targets(), (QList<QByteArray>{"/erase", "/upload"}));
}

struct ShowCase {
    const char *name;
    bool withoutWhite;
    QByteArray target;

    friend std::ostream &operator<<(std::ostream &out, const ShowCase &c) { return out << c.name; }
};

class ShowPathTest : public DeviceLinkTest, public testing::WithParamInterface<ShowCase> {};

TEST_P(ShowPathTest, WithoutWhiteChoosesView2)
{
    host.withoutWhite = GetParam().withoutWhite;
    host.showAfter = true;
    ASSERT_TRUE(runToEnd(&device::DeviceLink::show));
    EXPECT_EQ(controller.targets(), QList<QByteArray>{GetParam().target});
    EXPECT_EQ(host.events, QStringList{kShow});
}

INSTANTIATE_TEST_SUITE_P(Paths, ShowPathTest,
                         testing::Values(ShowCase{"WithoutWhite", true, "/view2"},
                                         ShowCase{"WithWhite", false, "/view"}),
                         testing::PrintToStringParamName());

struct HostCase {
    const char *name;
    const char *before;
    const char *after;
    QByteArray target;

    friend std::ostream &operator<<(std::ostream &out, const HostCase &c) { return out << c.name; }
};

class HostTextTest : public DeviceLinkTest, public testing::WithParamInterface<HostCase> {};

TEST_P(HostTextTest, HostIsTrimmedAndPathAppendedAsIs)
{
    host.host = QString::fromLatin1(GetParam().before) + controller.base()
                + QString::fromLatin1(GetParam().after);
    QSignalSpy erased(&link, &device::DeviceLink::erased);
    ASSERT_TRUE(runToEnd(&device::DeviceLink::erase));
    ASSERT_FALSE(controller.targets().isEmpty());
    EXPECT_EQ(controller.targets().first(), GetParam().target);
    ASSERT_EQ(erased.size(), 1);
    EXPECT_EQ(erased.first().first().value<device::RequestResult>().url,
              controller.base() + QString::fromLatin1(GetParam().after).trimmed()
                  + QStringLiteral("/erase"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostTextTest,
                         testing::Values(HostCase{"Blanks", "  ", "  ", "/erase"},
                                         HostCase{"ControlCharacters", "\t\x01 ", " \r\n", "/erase"},
                                         // The address carries "//erase"; Qt collapses
                                         // the repeated slash when it writes the request.
                                         HostCase{"TrailingSlash", "", "/", "/erase"}),
                         testing::PrintToStringParamName());

TEST_F(DeviceLinkTest, StopRequestBlocksEveryCommand)
{
    host.stop = true;
    host.showAfter = true;
    for (auto command : {&device::DeviceLink::erase, &device::DeviceLink::upload, &device::DeviceLink::show}) {
        QSignalSpy finished(&link, &device::DeviceLink::chainFinished);
        (link.*command)();
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(link.busy());
    }
    QTest::qWait(100);
    EXPECT_TRUE(controller.requests().isEmpty());
    EXPECT_TRUE(host.events.isEmpty());
    EXPECT_FALSE(QFile::exists(framePath()));
}

TEST_F(DeviceLinkTest, StopDuringEraseEndsWithoutUpload)
{
    host.showAfter = true;
    host.data = patternFrame();
    QSignalSpy finished(&link, &device::DeviceLink::chainFinished);
    link.erase();
    host.stop = true;
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(controller.targets(), QList<QByteArray>{"/erase"});
    EXPECT_EQ(host.events, QStringList{kErase});
    EXPECT_FALSE(QFile::exists(framePath()));
}

TEST_F(DeviceLinkTest, FailedEraseStillUploadsAndShows)
{
    controller.setBehaviour("/erase", FakeController::Behaviour::Reset);
    host.showAfter = true;
    host.data = patternFrame();
    QSignalSpy erased(&link, &device::DeviceLink::erased);
    ASSERT_TRUE(runToEnd(&device::DeviceLink::erase));
    ASSERT_EQ(erased.size(), 1);
    const auto eraseResult = erased.first().first().value<device::RequestResult>();
    EXPECT_FALSE(eraseResult.replied);
    EXPECT_TRUE(eraseResult.resultText.startsWith(u"Error: ")) << eraseResult.resultText.toStdString();
    // Qt sends an idempotent GET once more when the connection drops before a reply.
    const QList<QByteArray> targets = controller.targets();
    ASSERT_GE(targets.size(), 3);
    EXPECT_EQ(targets.first(), "/erase");
    EXPECT_EQ(targets.last(2), (QList<QByteArray>{"/upload", "/view2"}));
}

struct BodyCase {
    const char *name;
    conversion::FrameBuffer data;
    qsizetype bodyLength;

    friend std::ostream &operator<<(std::ostream &out, const BodyCase &c) { return out << c.name; }
};

class UploadBodyTest : public DeviceLinkTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(UploadBodyTest, PostsTheFrameFileAsTheControllerExpects)
{
    host.data = GetParam().data;
    ASSERT_TRUE(runToEnd(&device::DeviceLink::upload));
    ASSERT_EQ(controller.requests().size(), 1);
    const panel::HttpRequest &post = controller.requests().first();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/upload");

    static const QRegularExpression contentType(
        QStringLiteral("^multipart/form-data, boundary=([0-9A-F]{8}_Synapse_boundary)$"));
    const auto match = contentType.match(QString::fromLatin1(post.header("Content-Type")));
    ASSERT_TRUE(match.hasMatch()) << post.header("Content-Type").toStdString();
    const QByteArray boundary = match.captured(1).toLatin1();

    EXPECT_EQ(post.body.size(), GetParam().bodyLength);
    EXPECT_EQ(post.header("Content-Length"), QByteArray::number(GetParam().bodyLength));
    EXPECT_TRUE(post.body == device::buildMultipartBody(boundary, QStringLiteral("uploadedfile"),
                                                        QStringLiteral("arrayadr.bin"),
                                                        asBytes(GetParam().data)));
    EXPECT_TRUE(fileBytes(framePath()) == asBytes(GetParam().data));
}

INSTANTIATE_TEST_SUITE_P(Frames, UploadBodyTest,
                         testing::Values(BodyCase{"Frame", patternFrame(), 1'920'182},
                                         BodyCase{"Empty", {}, 182}),
                         testing::PrintToStringParamName());

TEST_F(DeviceLinkTest, UnwritableFrameFileStopsTheUploadWithAMessage)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("arrayadr.bin"))); // a folder in the way
    host.showAfter = true;
    host.data = patternFrame();
    QSignalSpy failed(&link, &device::DeviceLink::uploadFailed);
    ASSERT_TRUE(runToEnd(&device::DeviceLink::upload));
    ASSERT_EQ(failed.size(), 1);
    const QString message = failed.first().first().toString();
    EXPECT_TRUE(message.startsWith(u"Error: ")) << message.toStdString();
    EXPECT_EQ(host.events, (QStringList{kUpload, QStringLiteral("upload failed: ") + message})); // no show followed
    EXPECT_TRUE(controller.requests().isEmpty());
}

enum class Peer { Down, Silent, ResetMidUpload };

struct FailureCase {
    const char *name;
    Peer peer;
    device::RequestTimeouts timeouts;
    const char *expected; // part of the upload's result text

    friend std::ostream &operator<<(std::ostream &out, const FailureCase &c) { return out << c.name; }
};

class ControllerFailureTest : public DeviceLinkTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ControllerFailureTest, EndsInAReportedResultWithTheFrameFileIntact)
{
    const FailureCase &param = GetParam();
    QTcpServer closed; // a port nobody listens on any more
    switch (param.peer) {
    case Peer::Down:
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        host.host = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        break;
    case Peer::Silent:
        for (const QByteArray path : {"/erase", "/upload", "/view2"})
            controller.setBehaviour(path, FakeController::Behaviour::Silent);
        break;
    case Peer::ResetMidUpload:
        controller.resetAfterBytes(256 * 1024);
        break;
    }
    link.setTimeouts(param.timeouts);
    host.showAfter = true;
    host.data = patternFrame();
    QSignalSpy failed(&link, &device::DeviceLink::uploadFailed);
    QSignalSpy shown(&link, &device::DeviceLink::shown);

    ASSERT_TRUE(runToEnd(&device::DeviceLink::erase, 8000ms));
    ASSERT_EQ(failed.size(), 1);
    const QString message = failed.first().first().toString();
    EXPECT_TRUE(message.startsWith(u"Error: ")) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLatin1(param.expected))) << message.toStdString();
    EXPECT_TRUE(host.events.contains(QStringLiteral("upload failed: ") + message));
    EXPECT_EQ(shown.size(), 1); // the chain goes on to show, as it always has
    EXPECT_TRUE(fileBytes(framePath()) == asBytes(host.data));
    EXPECT_FALSE(link.busy());
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ControllerFailureTest,
    testing::Values(FailureCase{"Down", Peer::Down, {300ms, 3000ms}, "refused"},
                    FailureCase{"SilentIdle", Peer::Silent, {300ms, 5000ms}, "nothing came"},
                    FailureCase{"SilentTotal", Peer::Silent, {5000ms, 400ms}, "took longer"},
                    FailureCase{"ResetMidUpload", Peer::ResetMidUpload, {300ms, 3000ms}, ""}),
    testing::PrintToStringParamName());

TEST_F(DeviceLinkTest, ClosingWhileRequestsAreUnderWayCallsNothingBack)
{
    for (const QByteArray path : {"/erase", "/upload"})
        controller.setBehaviour(path, FakeController::Behaviour::Silent);
    host.data = patternFrame();
    {
        device::DeviceLink closing(host);
        host.record(closing);
        closing.setFrameFilePath(framePath());
        closing.erase();
        closing.upload();
        QTest::qWait(100);
        ASSERT_TRUE(closing.busy());
    }
    const qsizetype events = host.events.size();
    const int stopChecks = host.stopChecks;
    QTest::qWait(200);
    EXPECT_EQ(host.events.size(), events);
    EXPECT_EQ(host.stopChecks, stopChecks);
}

TEST_F(DeviceLinkTest, OnlyTheUploadGoesThroughTheSystemProxy)
{
    FakeController proxy;
    ASSERT_TRUE(proxy.start());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1/").arg(proxy.port()).toLatin1());
    host.showAfter = true;
    host.data = patternFrame();
    QSignalSpy uploaded(&link, &device::DeviceLink::uploaded);
    const bool ended = runToEnd(&device::DeviceLink::erase);
    qunsetenv("http_proxy");
    ASSERT_TRUE(ended);
    EXPECT_EQ(controller.targets(), (QList<QByteArray>{"/erase", "/view2"}));
    EXPECT_EQ(uploaded.size(), 1);
    EXPECT_EQ(proxy.targets(),
              QList<QByteArray>{(controller.base() + QStringLiteral("/upload")).toLatin1()});
}

} // namespace

namespace {

// A controller whose reply never ends costs no more than the reply cap: each command
// ends at once with the status and the body's beginning.
class FloodedReplyTest : public DeviceLinkTest, public testing::WithParamInterface<const char *> {};

TEST_P(FloodedReplyTest, KeepsOnlyTheBeginningAndEndsAtOnce)
{
    const QByteArray path = GetParam();
    controller.setBehaviour(path, FakeController::Behaviour::Flood);
    host.showAfter = true;
    host.data = patternFrame();
    QList<device::RequestResult> results;
    for (auto signal : {&device::DeviceLink::erased, &device::DeviceLink::uploaded, &device::DeviceLink::shown})
        QObject::connect(&link, signal, [&](const device::RequestResult &result) { results.append(result); });
    ASSERT_TRUE(runToEnd(&device::DeviceLink::erase, 5000ms));
    ASSERT_EQ(results.size(), 3);
    const auto flooded = std::find_if(results.cbegin(), results.cend(), [&](const device::RequestResult &result) {
        return result.url.endsWith(QString::fromLatin1(path));
    });
    ASSERT_NE(flooded, results.cend());
    EXPECT_TRUE(flooded->succeeded()) << flooded->resultText.toStdString();
    EXPECT_GT(flooded->body.size(), 0);
    EXPECT_LE(flooded->body.size(), device::kMaxReplyBodyBytes);
    EXPECT_TRUE(flooded->body.startsWith("xxxx"));
    EXPECT_LT(controller.floodedBytes(), 64 * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Commands, FloodedReplyTest, testing::Values("/erase", "/upload", "/view2"),
                         [](const testing::TestParamInfo<const char *> &command) {
                             return std::string(command.param + 1);
                         });

} // namespace

namespace {

// A controller that no_proxy names gets the upload directly; the proxy sees nothing.
TEST_F(DeviceLinkTest, UploadToATargetNoProxyNamesGoesDirect)
{
    FakeController proxy;
    ASSERT_TRUE(proxy.start());
    qputenv("http_proxy", QStringLiteral("http://user:secret@127.0.0.1:%1/").arg(proxy.port()).toLatin1());
    qputenv("no_proxy", "localhost,127.0.0.1");
    host.data = patternFrame();
    QSignalSpy uploaded(&link, &device::DeviceLink::uploaded);
    const bool ended = runToEnd(&device::DeviceLink::upload);
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
    ASSERT_TRUE(ended);
    EXPECT_EQ(controller.targets(), QList<QByteArray>{"/upload"});
    EXPECT_EQ(uploaded.size(), 1);
    EXPECT_TRUE(proxy.targets().isEmpty());
    EXPECT_FALSE(host.events.join(u'\n').contains(QStringLiteral("secret")));
}

} // namespace
