// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/device_link.h"
#include "device/multipart_body.h"
#include "fake_host.h"
#include "http_request_parser.h"
#include "multipart_form.h"
#include "panel_emulator.h"
#include "panel_server.h"

#include <QImage>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

using namespace std::chrono_literals;

namespace {

using State = panel::HttpRequestParser::State;

struct ParseCase {
    const char *name;
    QByteArray bytes;
    State state;
    int status; // of the failure response

    friend std::ostream &operator<<(std::ostream &out, const ParseCase &c) { return out << c.name; }
};

class RequestParserTest : public testing::TestWithParam<ParseCase> {};

TEST_P(RequestParserTest, ReadsOrRejects)
{
    // Byte by byte, as the worst-fragmented arrival.
    panel::HttpRequestParser parser(64);
    State state = State::NeedMore;
    for (char byte : GetParam().bytes)
        state = parser.feed(QByteArrayView(&byte, 1));
    EXPECT_EQ(state, GetParam().state);
    if (state == State::Failed) {
        EXPECT_EQ(parser.failure().status, GetParam().status);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestParserTest,
    testing::Values(
        ParseCase{"Get", "GET /erase HTTP/1.1\r\nHost: x\r\n\r\n", State::Complete, 0},
        ParseCase{"PostWithBody", "POST /upload HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc",
                  State::Complete, 0},
        ParseCase{"ProxyForm", "GET http://h:1/erase HTTP/1.1\r\n\r\n", State::Complete, 0},
        ParseCase{"BodyStillComing", "POST /upload HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc",
                  State::NeedMore, 0},
        ParseCase{"Garbage", "hello\r\n\r\n", State::Failed, 400},
        ParseCase{"NoPath", "GET erase HTTP/1.1\r\n\r\n", State::Failed, 400},
        ParseCase{"HeaderWithoutColon", "GET / HTTP/1.1\r\nbroken\r\n\r\n", State::Failed, 400},
        ParseCase{"LengthNotANumber", "POST / HTTP/1.1\r\nContent-Length: x1\r\n\r\n",
                  State::Failed, 400},
        ParseCase{"NegativeLength", "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
                  State::Failed, 400},
        ParseCase{"Chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
                  State::Failed, 501},
        ParseCase{"OverTheCap", "POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n", State::Failed, 413},
        ParseCase{"EndlessHead", "GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a'), State::Failed,
                  431},
        // 16 KiB of head and its blank line: read whole or in pieces alike.
        ParseCase{"HeadAtTheLimit", "GET / HTTP/1.1\r\nX: " + QByteArray(16384 - 19, 'a') + "\r\n\r\n",
                  State::Complete, 0},
        ParseCase{"HeadOverTheLimit", "GET / HTTP/1.1\r\nX: " + QByteArray(16385 - 19, 'a') + "\r\n\r\n",
                  State::Failed, 431}),
    testing::PrintToStringParamName());

TEST(RequestParser, KeepsMethodTargetHeadersAndBody)
{
    panel::HttpRequestParser parser;
    ASSERT_EQ(parser.feed("POST /upload HTTP/1.1\r\ncontent-type: a, b\r\nContent-Length: 2\r\n\r\nxyz"),
              State::Complete);
    EXPECT_EQ(parser.request().method, "POST");
    EXPECT_EQ(parser.request().target, "/upload");
    EXPECT_EQ(parser.request().header("Content-Type"), "a, b");
    EXPECT_EQ(parser.request().body, "xy");
}

struct FormCase {
    const char *name;
    QByteArray contentType;
    QByteArray body;
    bool ok;

    friend std::ostream &operator<<(std::ostream &out, const FormCase &c) { return out << c.name; }
};

class MultipartFormTest : public testing::TestWithParam<FormCase> {};

TEST_P(MultipartFormTest, ParsesOrSaysWhy)
{
    const auto parts = panel::parseMultipartForm(GetParam().contentType, GetParam().body);
    ASSERT_EQ(parts.ok(), GetParam().ok);
    if (parts.ok()) {
        ASSERT_EQ(parts.value().size(), 1);
        EXPECT_EQ(parts.value().first().name, "uploadedfile");
        EXPECT_EQ(parts.value().first().fileName, "arrayadr.bin");
        EXPECT_EQ(parts.value().first().data, "a\r\n--b");
    } else {
        EXPECT_FALSE(parts.error().message.empty());
    }
}

const QByteArray kFormBody = "--XB\r\ncontent-disposition: form-data; name=\"uploadedfile\"; "
                             "filename=\"arrayadr.bin\"\r\nContent-Type: x\r\n\r\na\r\n--b\r\n--XB--\r\n";

INSTANTIATE_TEST_SUITE_P(
    Forms, MultipartFormTest,
    testing::Values(FormCase{"CommaForm", "multipart/form-data, boundary=XB", kFormBody, true},
                    FormCase{"SemicolonForm", "multipart/form-data; boundary=XB", kFormBody, true},
                    FormCase{"Quoted", "Multipart/Form-Data; boundary=\"XB\"", kFormBody, true},
                    FormCase{"Preamble", "multipart/form-data, boundary=XB",
                             "junk\r\n" + kFormBody, true},
                    FormCase{"NoBoundary", "multipart/form-data", kFormBody, false},
                    FormCase{"NotMultipart", "text/plain; boundary=XB", kFormBody, false},
                    FormCase{"WrongBoundary", "multipart/form-data, boundary=YY", kFormBody, false},
                    FormCase{"NoClosing", "multipart/form-data, boundary=XB",
                             kFormBody.left(kFormBody.size() - 10), false},
                    FormCase{"NoHeadEnd", "multipart/form-data, boundary=XB", "--XB\r\nabc", false},
                    FormCase{"NoDisposition", "multipart/form-data, boundary=XB",
                             "--XB\r\nX: y\r\n\r\nd\r\n--XB--\r\n", false},
                    FormCase{"Empty", "multipart/form-data, boundary=XB", "", false}),
    testing::PrintToStringParamName());

panel::HttpRequest uploadRequest(const QByteArray &file)
{
    const QByteArray boundary = device::multipartBoundary(7);
    return {"POST", "/upload", {{"Content-Type", device::multipartContentType(boundary)}},
            device::buildMultipartBody(boundary, QStringLiteral("uploadedfile"),
                                       QStringLiteral("arrayadr.bin"), file)};
}

QByteArray patternBytes()
{
    QByteArray bytes(qsizetype(conversion::kFrameBytes), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(0x01 + (i / 300) % 6 * 0x11);
    return bytes;
}

TEST(PanelEmulator, KeepsAnUploadedFrameAndServesItAsThePanelShowsIt)
{
    panel::PanelEmulator emulator;
    EXPECT_EQ(emulator.handle({"GET", "/frame.png", {}, {}}).status, 404);
    const QByteArray file = patternBytes();
    const panel::HttpResponse uploaded = emulator.handle(uploadRequest(file));
    EXPECT_EQ(uploaded.status, 200);
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char *>(emulator.frame().data()),
                           qsizetype(emulator.frame().size())) == file);
    EXPECT_EQ(emulator.handle({"GET", "/view2", {}, {}}).status, 200);
    EXPECT_EQ(emulator.display(), QStringLiteral("frame (view2)"));

    const panel::HttpResponse png = emulator.handle({"GET", "/frame.png?n=1", {}, {}});
    ASSERT_EQ(png.status, 200);
    EXPECT_EQ(png.contentType, "image/png");
    const QImage picture = QImage::fromData(png.body, "PNG").convertToFormat(QImage::Format_RGB32);
    const colour::Image expected = conversion::renderFrame(emulator.frame());
    ASSERT_EQ(picture.width(), 1200);
    ASSERT_EQ(picture.height(), 1600);
    for (int y = 0; y < picture.height(); ++y) {
        ASSERT_EQ(std::memcmp(picture.constScanLine(y), expected.row(y), 1200 * 4), 0) << "row " << y;
    }
}

struct RejectCase {
    const char *name;
    panel::HttpRequest request;
    int status;
    const char *text;

    friend std::ostream &operator<<(std::ostream &out, const RejectCase &c) { return out << c.name; }
};

class PanelRejectTest : public testing::TestWithParam<RejectCase> {};

TEST_P(PanelRejectTest, AnswersWithStatusAndReason)
{
    panel::PanelEmulator emulator;
    const panel::HttpResponse response = emulator.handle(GetParam().request);
    EXPECT_EQ(response.status, GetParam().status);
    EXPECT_TRUE(response.body.contains(GetParam().text)) << response.body.toStdString();
    EXPECT_TRUE(emulator.frame().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PanelRejectTest,
    testing::Values(
        RejectCase{"ShortFrame", uploadRequest("abc"), 400, "exactly 1920000 bytes, got 3"},
        RejectCase{"LongFrame", uploadRequest(QByteArray(1'920'001, 'x')), 400, "got 1920001"},
        RejectCase{"OtherField",
                   {"POST", "/upload", {{"Content-Type", "multipart/form-data, boundary=B"}},
                    "--B\r\ncontent-disposition: form-data; name=\"x\"\r\n\r\n1\r\n--B--\r\n"},
                   400, "no field \"uploadedfile\""},
        RejectCase{"NotMultipart", {"POST", "/upload", {}, "x"}, 400, "malformed multipart"},
        RejectCase{"GetUpload", {"GET", "/upload", {}, {}}, 405, "POST"},
        RejectCase{"PostErase", {"POST", "/erase", {}, {}}, 405, "GET"},
        RejectCase{"DoubleSlash", {"GET", "//erase", {}, {}}, 404, "no such command"}),
    testing::PrintToStringParamName());

TEST(PanelEmulator, LogsEveryRequestAndKeepsTheLogBounded)
{
    panel::PanelEmulator emulator;
    emulator.handle({"GET", "/erase", {}, {}});
    emulator.logRejected("POST /upload", 413);
    EXPECT_EQ(emulator.handle({"GET", "/log", {}, {}}).body, "GET /erase 200\nPOST /upload 413\n");
    for (int i = 0; i < panel::PanelEmulator::kMaxLogLines + 5; ++i)
        emulator.handle({"GET", "/view", {}, {}});
    EXPECT_EQ(emulator.log().size(), panel::PanelEmulator::kMaxLogLines);
    emulator.handle({"GET", "/<script>", {}, {}});
    EXPECT_FALSE(emulator.handle({"GET", "/", {}, {}}).body.contains("<script>"));
}

// Sends raw bytes to the server and returns what came back before it closed.
QByteArray exchange(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return "<no connection>";
    socket.write(bytes);
    QByteArray reply;
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    while (socket.state() == QAbstractSocket::ConnectedState && closed.wait(3000)) {
    }
    return reply + socket.readAll();
}

class PanelServerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }

    panel::PanelEmulator emulator;
    panel::PanelServer server{emulator};
};

TEST_F(PanelServerTest, SurvivesMalformedRequestsAndKeepsServing)
{
    server.setIdleTimeout(300ms);
    EXPECT_TRUE(exchange(server.serverPort(), "\x01\x02 nonsense\r\n\r\n").startsWith("HTTP/1.1 400"));
    EXPECT_TRUE(exchange(server.serverPort(), "POST /upload HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n")
                    .startsWith("HTTP/1.1 413"));
    EXPECT_TRUE(exchange(server.serverPort(), "GET /erase HTTP/1.1\r\n").isEmpty()); // dropped when idle
    EXPECT_TRUE(exchange(server.serverPort(), "GET /erase HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200"));
    EXPECT_EQ(emulator.log(), (QStringList{QStringLiteral("(unreadable request) 400"),
                                           QStringLiteral("POST /upload 413"),
                                           QStringLiteral("GET /erase 200")}));
}

TEST_F(PanelServerTest, TakesTheWholeChainFromTheDeviceLink)
{
    QTemporaryDir folder;
    FakeHost host;
    host.host = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    host.showAfter = true;
    host.data.assign(conversion::kFrameBytes, 0x35);
    device::DeviceLink link(host);
    link.setFrameFilePath(folder.filePath(QStringLiteral("arrayadr.bin")));
    QSignalSpy finished(&link, &device::DeviceLink::chainFinished);
    link.erase();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(emulator.log(), (QStringList{QStringLiteral("GET /erase 200"),
                                           QStringLiteral("POST /upload 200"),
                                           QStringLiteral("GET /view2 200")}));
    EXPECT_EQ(emulator.frame(), host.data);
}

} // namespace

namespace {

// A client that opens a connection on the server's port and sends what it is told.
struct Client {
    QTcpSocket socket;
    QByteArray received;

    Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool closedWithin(std::chrono::milliseconds limit)
    {
        return socket.state() == QAbstractSocket::UnconnectedState
               || QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; },
                                  int(limit.count()));
    }
};

// A head sent a byte at a time, each byte within the idle time-out, is still cut off
// at the header deadline.
TEST_F(PanelServerTest, SlowHeadIsCutOffAtTheHeaderDeadline)
{
    server.setIdleTimeout(1000ms);
    server.setHeaderTimeout(400ms);
    Client slow(server.serverPort());
    ASSERT_TRUE(slow.socket.waitForConnected(3000));
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] { slow.socket.write("X"); });
    slow.socket.write("GET /erase HTTP/1.1\r\nX-Slow: ");
    drip.start(50);
    EXPECT_TRUE(slow.closedWithin(3000ms));
    drip.stop();
    EXPECT_TRUE(slow.received.startsWith("HTTP/1.1 408")) << slow.received.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connections() == 0; }, 2000));
}

TEST_F(PanelServerTest, SlowBodyIsCutOffAtTheRequestDeadline)
{
    server.setIdleTimeout(1000ms);
    server.setRequestTimeout(500ms);
    Client slow(server.serverPort());
    ASSERT_TRUE(slow.socket.waitForConnected(3000));
    slow.socket.write("POST /upload HTTP/1.1\r\nContent-Length: 1000\r\n\r\n");
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] { slow.socket.write("x"); });
    drip.start(50);
    EXPECT_TRUE(slow.closedWithin(3000ms));
    drip.stop();
    EXPECT_TRUE(slow.received.startsWith("HTTP/1.1 408")) << slow.received.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.bodyBytesReserved() == 0; }, 2000));
}

TEST_F(PanelServerTest, ConnectionsOverTheCapAreRefusedAndTheRestStillServed)
{
    server.setMaxConnections(3);
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<Client>(server.serverPort()));
        ASSERT_TRUE(idle.back()->socket.waitForConnected(3000));
        idle.back()->socket.write("GET /erase HTTP/1.1\r\n");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == 3; }, 3000));
    EXPECT_TRUE(exchange(server.serverPort(), "GET /erase HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 503"));
    idle.front()->socket.abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == 2; }, 3000));
    EXPECT_TRUE(exchange(server.serverPort(), "GET /erase HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200"));
}

// Many uploads left half sent hold no more than the budget; one over it is refused,
// the frame shown stays, and a whole upload goes through once the others are gone.
TEST_F(PanelServerTest, PendingBodiesStayWithinTheBudget)
{
    const QByteArray frame = patternBytes();
    ASSERT_EQ(emulator.handle(uploadRequest(frame)).status, 200);
    const QByteArray length = QByteArray::number(3 * 1024 * 1024);
    server.setBodyBudget(7 * 1024 * 1024);
    std::vector<std::unique_ptr<Client>> pending;
    for (int i = 0; i < 2; ++i) {
        pending.push_back(std::make_unique<Client>(server.serverPort()));
        ASSERT_TRUE(pending.back()->socket.waitForConnected(3000));
        pending.back()->socket.write("POST /upload HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\n"
                                     + QByteArray(1024 * 1024, 'x'));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.bodyBytesReserved() == 6 * 1024 * 1024; }, 3000));
    EXPECT_TRUE(exchange(server.serverPort(), "POST /upload HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\n")
                    .startsWith("HTTP/1.1 503"));
    EXPECT_TRUE(exchange(server.serverPort(), "GET /erase HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200"));
    pending.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.bodyBytesReserved() == 0; }, 3000));
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char *>(emulator.frame().data()), qsizetype(emulator.frame().size()))
                == frame);

    const QByteArray next = QByteArray(frame).replace('\x01', '\x23');
    const panel::HttpRequest upload = uploadRequest(next);
    const QByteArray raw = "POST /upload HTTP/1.1\r\nContent-Type: " + upload.header("Content-Type")
                           + "\r\nContent-Length: " + QByteArray::number(upload.body.size()) + "\r\n\r\n"
                           + upload.body;
    EXPECT_TRUE(exchange(server.serverPort(), raw).startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char *>(emulator.frame().data()), qsizetype(emulator.frame().size()))
                == next);
}

} // namespace
