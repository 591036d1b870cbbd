// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/picture_download.h"
#include "support/fake_http_host.h"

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

#include <ostream>

namespace {

using intake::DownloadFailure;
using testsupport::FakeHttpHost;
using namespace std::chrono_literals;

class PictureDownload : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.listen());
        ASSERT_TRUE(m_dir.isValid());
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
        QSignalSpy done(&m_download, &intake::PictureDownload::downloaded);
        QSignalSpy failed(&m_download, &intake::PictureDownload::downloadFailed);
        m_download.LoadImageFromURLToBitmap(address);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty() || !failed.isEmpty(); }, 10'000));
        EXPECT_EQ(done.size() + failed.size(), 1);
        EXPECT_FALSE(m_download.busy());
        if (!failed.isEmpty()) {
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

TEST_F(PictureDownload, SavesTheBodyOfA200WhateverItHolds)
{
    m_host.setReply("/page", {200, "OK", "<html>not a picture</html>", {}, false});
    EXPECT_EQ(run(url("/page")), std::nullopt);
    EXPECT_EQ(target(), "<html>not a picture</html>");
}

TEST_F(PictureDownload, EmptyBodyOfA200GivesAnEmptyFile)
{
    m_host.setReply("/empty", {200, "OK", {}, {}, false});
    EXPECT_EQ(run(url("/empty")), std::nullopt);
    EXPECT_EQ(target(), QByteArray());
}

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
    m_host.setReply("/good.jpeg", {200, "OK", "new photo", {}, false});
    m_host.setReply("/p", {GetParam().status, GetParam().reason, "body", GetParam().headers, false});
    EXPECT_EQ(run(url("/p")), DownloadFailure::NotOk);
    EXPECT_EQ(target(), "old photo");
    EXPECT_EQ(m_host.requestedPaths(), QList<QString>{"/p"});
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedStatus,
                         testing::Values(StatusCase{301, "Moved Permanently", "Location: /good.jpeg\r\n"},
                                         StatusCase{302, "Found", "Location: /good.jpeg\r\n"},
                                         StatusCase{404, "Not Found", {}},
                                         StatusCase{500, "Internal Server Error", {}},
                                         StatusCase{204, "No Content", {}}),
                         testing::PrintToStringParamName());

TEST_F(PictureDownload, StallEndsAtTheTimeOut)
{
    m_host.setReply("/stall", {200, "OK", {}, {}, true});
    m_download.setTimeout(300ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(url("/stall")), DownloadFailure::TimedOut);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 5'000);
    EXPECT_EQ(target(), "<none>");
}

TEST_F(PictureDownload, NoServerIsNoReply)
{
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
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        answered = true;
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nphoto");
    });

    EXPECT_EQ(run(QUrl(QStringLiteral("https://127.0.0.1:%1/x.jpeg").arg(server.serverPort()))),
              DownloadFailure::NoReply);
    EXPECT_TRUE(m_reason.contains("SSL")) << m_reason.toStdString();
    EXPECT_FALSE(answered);
    EXPECT_EQ(target(), "<none>");
}

TEST_F(PictureDownload, UnwritableTargetIsASaveFailure)
{
    m_host.setReply("/p", {200, "OK", "photo", {}, false});
    m_download.setTargetPath(m_dir.filePath("no/such/folder/upl.jpg"));
    EXPECT_EQ(run(url("/p")), DownloadFailure::SaveFailed);
}

TEST_F(PictureDownload, AbortEndsAtOnceWithoutWriting)
{
    m_host.setReply("/stall", {200, "OK", {}, {}, true});
    QSignalSpy failed(&m_download, &intake::PictureDownload::downloadFailed);
    m_download.LoadImageFromURLToBitmap(url("/stall"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_host.requestedPaths().size() == 1; }, 5000));
    m_download.abort();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().value<DownloadFailure>(), DownloadFailure::Stopped);
    EXPECT_FALSE(m_download.busy());
    EXPECT_EQ(target(), "<none>");
}

} // namespace
