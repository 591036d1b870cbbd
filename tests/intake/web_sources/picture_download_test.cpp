// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/picture_download.h"
#include "support/fake_http_host.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ostream>

#include <sys/resource.h>

namespace {

using intake::DownloadFailure;
using testsupport::FakeHttpHost;
using namespace std::chrono_literals;

// Each test gets its own local HTTP host on a free port, a temporary folder that is removed with
// the fixture, and a download aimed at upl.jpg inside that folder.
class PictureDownload : public testing::Test {
protected:
    void SetUp() override
    {
        // listen() fails only when no port could be had; an ASSERT in SetUp stops the test before
        // any request is made.
        ASSERT_TRUE(m_host.listen());
        ASSERT_TRUE(m_dir.isValid());
        // This is the default target; tests that need another extension or folder set it again
        // before calling run().
        m_download.setTargetPath(m_dir.filePath("upl.jpg"));
    }
    QUrl url(const QString &path) const { return QUrl(m_host.base() + path); }
    QByteArray target() const
    {
        QFile file(m_download.targetPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Runs one download to its end; returns the failure, or nothing on success.
    std::optional<DownloadFailure> run(const QUrl &address)
    {
        // The spies exist before the call, so a signal sent from inside LoadImageFromURLToBitmap
        // itself is still counted.
        QSignalSpy done(&m_download, &intake::PictureDownload::downloaded);
        QSignalSpy failed(&m_download, &intake::PictureDownload::downloadFailed);
        m_download.LoadImageFromURLToBitmap(address);
        // qWaitFor spins the event loop for up to 10 s, which the fake host also needs in order to
        // read the request and answer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty() || !failed.isEmpty(); }, 10'000));
        // Exactly one of the two signals must arrive: never both, and never one of them twice.
        EXPECT_EQ(done.size() + failed.size(), 1);
        EXPECT_FALSE(m_download.busy());
        if (!failed.isEmpty()) {
            // Argument 0 of downloadFailed is the DownloadFailure and argument 1 is the reason
            // text, which is kept so tests can check its wording.
            m_reason = failed.first().at(1).toString();
            return failed.first().first().value<DownloadFailure>();
        }
        return std::nullopt;
    }

    FakeHttpHost m_host;
    QTemporaryDir m_dir;
    intake::PictureDownload m_download;
    QString m_reason; // of the last failed run()
};

// The first bytes of a JPEG; the download looks no further than the signature.
const QByteArray kJpegBody = QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + QByteArray(100, '\x55');

TEST_F(PictureDownload, SavesAPictureBodyOfA200)
{
    // Reply fields in order: status, reason phrase, body, extra headers, stall; Content-Length is
    // sent because the reply is not endless.
    m_host.setReply("/photo", {200, "OK", kJpegBody, {}, false});
    EXPECT_EQ(run(url("/photo")), std::nullopt);
    EXPECT_EQ(target(), kJpegBody);
}

// One 200 body that must be refused, and the file name it is aimed at.
struct ContentCase {
    const char *name;
    QByteArray body;
    const char *target; // the name the body is saved under

    // PrintToStringParamName names each instance by this output, so the cases show up as WebPage,
    // Empty, PngAsJpeg and so on.
    friend std::ostream &operator<<(std::ostream &out, const ContentCase &c) { return out << c.name; }
};

class NotAPicture : public PictureDownload, public testing::WithParamInterface<ContentCase> {};

// A 200 that is no picture the target's extension can be read as (a web page, an
// error text, a PNG where a JPEG must go) never replaces the old file.
TEST_P(NotAPicture, IsRefusedAndLeavesTheOldFile)
{
    // The target's extension decides which content is accepted, so each case sets its own target.
    m_download.setTargetPath(m_dir.filePath(GetParam().target));
    {
        QFile old(m_download.targetPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old contents are written first; a refused body must leave them byte for byte.
        old.write("old photo");
    }
    m_host.setReply("/p", {200, "OK", GetParam().body, {}, false});
    EXPECT_EQ(run(url("/p")), DownloadFailure::NotAPicture);
    EXPECT_EQ(target(), "old photo");
    // Only the target is listed, so the refused body leaves no temporary or partial file beside
    // it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{GetParam().target});
}

// The .png target refuses plain text, yet the next test shows it takes a JPEG, while a .jpg target
// refuses a PNG.
INSTANTIATE_TEST_SUITE_P(Bodies, NotAPicture,
                         testing::Values(ContentCase{"WebPage", "<html><body>not a picture</body></html>", "upl.jpg"},
                                         ContentCase{"Empty", {}, "upl.jpg"},
                                         ContentCase{"PngAsJpeg", "\x89PNG\r\n\x1A\n....", "upl.jpg"},
                                         ContentCase{"TextAsPng", "hello", "upl.png"},
                                         ContentCase{"PngAsHeic", "\x89PNG\r\n\x1A\n....", "upl.heic"}),
                         testing::PrintToStringParamName());

TEST_F(PictureDownload, AnyPictureFormatFitsATargetReadByContent)
{
    // A .png target accepts a JPEG body here, whereas PngAsJpeg shows that a .jpg target refuses a
    // PNG one.
    m_download.setTargetPath(m_dir.filePath("upl.png"));
    m_host.setReply("/p", {200, "OK", kJpegBody, {}, false});
    EXPECT_EQ(run(url("/p")), std::nullopt);
}

TEST_F(PictureDownload, BodyAnnouncedOverTheCapIsRefusedUnread)
{
    // The 1000-byte cap is set against a body of 11 + 100 + 2000 = 2111 bytes whose Content-Length
    // is sent, so the size is known before the body is read.
    m_download.setMaxBytes(1000);
    m_host.setReply("/big", {200, "OK", kJpegBody + QByteArray(2000, 'x'), {}, false});
    EXPECT_EQ(run(url("/big")), DownloadFailure::TooLarge);
    EXPECT_TRUE(m_reason.contains("more than")) << m_reason.toStdString();
    // A body refused for its size leaves no file at all.
    EXPECT_EQ(target(), "<none>");
}

// No Content-Length: the cap ends a body that never stops as soon as it is passed.
TEST_F(PictureDownload, EndlessBodyStopsAtTheCap)
{
    m_download.setMaxBytes(1024 * 1024);
    // The sixth field makes the reply endless, with no Content-Length, so only the 1 MiB cap can
    // end it.
    m_host.setReply("/endless", {200, "OK", kJpegBody, {}, false, true});
    EXPECT_EQ(run(url("/endless")), DownloadFailure::TooLarge);
    // The host had sent less than 64 MiB, 64 times the cap, so the download stopped soon after
    // passing it instead of reading on.
    EXPECT_LT(m_host.endlessBytes(), 64 * 1024 * 1024);
    EXPECT_EQ(target(), "<none>");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{});
}

// A body that drips a byte at a time never trips the idle time-out; the overall
// deadline ends it.
TEST_F(PictureDownload, DrippingBodyEndsAtTheOverallDeadline)
{
    // The 5 s idle time-out is far above the 50 ms gap between bytes, so only the 400 ms overall
    // deadline can end the download.
    m_download.setTimeout(5s);
    m_download.setTotalTimeout(400ms);
    m_host.setReply("/drip", {200, "OK", kJpegBody, {}, false, true, 50});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(url("/drip")), DownloadFailure::TimedOut);
    // The bounds allow slack for timer precision, from 350 ms up to 4 s, which is still below the
    // 5 s idle time-out, so the overall deadline is what fired.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_LT(clock.elapsed(), 4'000);
    EXPECT_TRUE(m_reason.contains("longer than")) << m_reason.toStdString();
    EXPECT_EQ(target(), "<none>");
}

// A write that fails (here at the file size limit, as on a full disk) is reported in
// the system's words, and nothing is left behind.
TEST_F(PictureDownload, WriteErrorSaysWhatHappened)
{
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // SIGXFSZ is ignored because its default action would end the process; ignored, a write past
    // the limit fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The body is about 512 KiB, far past the 64 KiB file size limit set above.
    m_host.setReply("/big", {200, "OK", kJpegBody + QByteArray(512 * 1024, 'x'), {}, false});
    const std::optional<DownloadFailure> failure = run(url("/big"));
    // The limit and the handler are restored before any check, so a failed expectation cannot
    // leave the rest of the process limited.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(failure, DownloadFailure::SaveFailed);
    // The reason must be exactly the system's text for EFBIG, in the local encoding.
    EXPECT_EQ(m_reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{});
}

// A non-200 reply: its status, reason phrase and extra header lines.
struct StatusCase {
    int status;
    QByteArray reason;
    QByteArray headers;

    friend std::ostream &operator<<(std::ostream &out, const StatusCase &c) { return out << "Status" << c.status; }
};

class RefusedStatus : public PictureDownload, public testing::WithParamInterface<StatusCase> {};

// A redirect is not followed, even to a good picture; nothing is written.
TEST_P(RefusedStatus, FailsAndLeavesTheOldFile)
{
    {
        QFile old(m_download.targetPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old photo");
    }
    // A good picture waits at the redirect target, so a followed redirect would replace the old
    // file and show up in requestedPaths.
    m_host.setReply("/good.jpeg", {200, "OK", "new photo", {}, false});
    m_host.setReply("/p", {GetParam().status, GetParam().reason, "body", GetParam().headers, false});
    EXPECT_EQ(run(url("/p")), DownloadFailure::NotOk);
    EXPECT_EQ(target(), "old photo");
    // Only /p was asked for, so neither redirect was followed.
    EXPECT_EQ(m_host.requestedPaths(), QList<QString>{"/p"});
}

// The 204 case shows that a 2xx status other than 200 is also refused as NotOk.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedStatus,
                         testing::Values(StatusCase{301, "Moved Permanently", "Location: /good.jpeg\r\n"},
                                         StatusCase{302, "Found", "Location: /good.jpeg\r\n"},
                                         StatusCase{404, "Not Found", {}},
                                         StatusCase{500, "Internal Server Error", {}},
                                         StatusCase{204, "No Content", {}}),
                         testing::PrintToStringParamName());

TEST_F(PictureDownload, StallEndsAtTheTimeOut)
{
    // With stall set, the host reads the request and never answers, while the connection stays
    // open.
    m_host.setReply("/stall", {200, "OK", {}, {}, true});
    m_download.setTimeout(300ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(url("/stall")), DownloadFailure::TimedOut);
    // The lower bound, a little under 300 ms, shows that the time-out did not fire early; the
    // upper bound shows that it fired at all.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 5'000);
    EXPECT_EQ(target(), "<none>");
}

TEST_F(PictureDownload, NoServerIsNoReply)
{
    // The port is taken and then freed, so nothing should be listening on it when the download
    // connects.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(run(QUrl(QStringLiteral("http://127.0.0.1:%1/x.jpeg").arg(port))), DownloadFailure::NoReply);
}

// The photo host's certificate is checked: a host with a certificate nobody vouches
// for gets no request, and nothing is written.
TEST_F(PictureDownload, UntrustedCertificateIsRefused)
{
    // PALIMAR_TEST_DATA_DIR comes from the test build; the certificate is self-signed, so no
    // authority the client trusts vouches for it.
    QFile certificate(PALIMAR_TEST_DATA_DIR "/self_signed.crt");
    QFile key(PALIMAR_TEST_DATA_DIR "/self_signed.key");
    ASSERT_TRUE(certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(&certificate));
    configuration.setPrivateKey(QSslKey(&key, QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(configuration);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    bool answered = false;
    // answered turns true only when the server hands over a connection; it must stay false.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        answered = true;
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nphoto");
    });

    EXPECT_EQ(run(QUrl(QStringLiteral("https://127.0.0.1:%1/x.jpeg").arg(server.serverPort()))),
              DownloadFailure::NoReply);
    // The failure counts as NoReply, and its reason must mention SSL.
    EXPECT_TRUE(m_reason.contains("SSL")) << m_reason.toStdString();
    EXPECT_FALSE(answered);
    EXPECT_EQ(target(), "<none>");
}

TEST_F(PictureDownload, UnwritableTargetIsASaveFailure)
{
    m_host.setReply("/p", {200, "OK", kJpegBody, {}, false});
    // The folder does not exist, so the file cannot be created even though the body is a valid
    // JPEG.
    m_download.setTargetPath(m_dir.filePath("no/such/folder/upl.jpg"));
    EXPECT_EQ(run(url("/p")), DownloadFailure::SaveFailed);
}

TEST_F(PictureDownload, AbortEndsAtOnceWithoutWriting)
{
    // The stalled reply keeps the download in progress, so abort() hits a live request.
    m_host.setReply("/stall", {200, "OK", {}, {}, true});
    QSignalSpy failed(&m_download, &intake::PictureDownload::downloadFailed);
    m_download.LoadImageFromURLToBitmap(url("/stall"));
    // Waiting for the host to record the request makes sure the request has really been sent
    // before aborting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_host.requestedPaths().size() == 1; }, 5000));
    m_download.abort();
    // There is no waiting after abort(): the Stopped failure must already have been signalled by
    // the time abort() returns.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().value<DownloadFailure>(), DownloadFailure::Stopped);
    EXPECT_FALSE(m_download.busy());
    EXPECT_EQ(target(), "<none>");
}

} // namespace
