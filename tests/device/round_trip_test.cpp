// SPDX-License-Identifier: GPL-3.0-or-later
// The built tools end to end: convert a picture, send it to a running palimar-panel,
// and check the panel shows what the preview of the same conversion shows.
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace {

QByteArray fetch(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(10'000);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

class PanelProcess {
public:
    // Starts palimar-panel on a free port and reads the address it prints first.
    QString start()
    {
        m_process.start(QStringLiteral(PALIMAR_PANEL),
                        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                         QStringLiteral("--quiet")});
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
            return {};
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        const QString prefix = QStringLiteral("listening on ");
        return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
    }
    ~PanelProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

int runCli(const QString &folder, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(PALIMAR_CLI), arguments);
    if (!process.waitForFinished(60'000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput() + process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A temporary working folder and a running emulator at `base`.
class WithPanel : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        base = panel.start();
        ASSERT_FALSE(base.isEmpty());
    }

    QTemporaryDir folder;
    PanelProcess panel;
    QString base;
};

using RoundTrip = WithPanel;

TEST_F(RoundTrip, PanelShowsWhatThePreviewShows)
{
    const QString picture = QStringLiteral(PALIMAR_SOURCE_DIR "/samples/sample.png");
    QByteArray output;
    ASSERT_EQ(runCli(folder.path(),
                     {QStringLiteral("convert"), picture, QStringLiteral("--seed"), QStringLiteral("7"),
                      QStringLiteral("--dither"), QStringLiteral("floyd-steinberg,random"),
                      QStringLiteral("--preview"), QStringLiteral("preview.png"),
                      QStringLiteral("--send"), base},
                     &output),
              0)
        << output.toStdString();

    const QImage shown = QImage::fromData(fetch(base + QStringLiteral("/frame.png")), "PNG");
    const QImage preview(folder.filePath(QStringLiteral("preview.png")));
    ASSERT_FALSE(shown.isNull());
    ASSERT_FALSE(preview.isNull());
    ASSERT_EQ(shown.size(), QSize(1200, 1600));
    EXPECT_TRUE(shown.convertToFormat(QImage::Format_RGB32)
                == preview.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(fetch(base + QStringLiteral("/log")), "GET /erase 200\nPOST /upload 200\nGET /view2 200\n"
                                                    "GET /frame.png 200\n");
}

struct SendCase {
    const char *name;
    QStringList options;
    int exitCode;
    QByteArray log;

    friend std::ostream &operator<<(std::ostream &out, const SendCase &c) { return out << c.name; }
};

class SendCommandTest : public WithPanel, public testing::WithParamInterface<SendCase> {};

TEST_P(SendCommandTest, RunsTheChainTheOptionsAskFor)
{
    QFile frame(folder.filePath(QStringLiteral("frame.bin")));
    ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
    frame.write(QByteArray(1'920'000, '\x11'));
    frame.close();

    QStringList arguments{QStringLiteral("send"), QStringLiteral("frame.bin"), QStringLiteral("--host"),
                          base};
    arguments += GetParam().options;
    QByteArray output;
    EXPECT_EQ(runCli(folder.path(), arguments, &output), GetParam().exitCode) << output.toStdString();
    EXPECT_EQ(fetch(base + QStringLiteral("/log")), GetParam().log);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("arrayadr.bin"))));
}

INSTANTIATE_TEST_SUITE_P(
    Options, SendCommandTest,
    testing::Values(
        SendCase{"Default", {}, 0, "GET /erase 200\nPOST /upload 200\nGET /view2 200\n"},
        SendCase{"View", {QStringLiteral("--view")}, 0, "GET /erase 200\nPOST /upload 200\nGET /view 200\n"},
        SendCase{"NoEraseNoShow", {QStringLiteral("--no-erase"), QStringLiteral("--no-show")}, 0,
                 "POST /upload 200\n"},
        SendCase{"BothViews", {QStringLiteral("--view"), QStringLiteral("--view2")}, 1, ""}),
    testing::PrintToStringParamName());

TEST(SendCommand, DeadControllerExitsOneAfterReportingEachStep)
{
    QTemporaryDir folder;
    QFile frame(folder.filePath(QStringLiteral("arrayadr.bin")));
    ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
    frame.write(QByteArray(1'920'000, '\x22'));
    frame.close();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString host = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    QByteArray output;
    EXPECT_EQ(runCli(folder.path(), {QStringLiteral("send"), QStringLiteral("--host"), host}, &output), 1);
    EXPECT_TRUE(output.contains("upload failed: Error: Connection refused")) << output.toStdString();
    EXPECT_EQ(frame.size(), 1'920'000);
}

} // namespace
