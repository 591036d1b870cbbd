// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/panel_status.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Fixed UTC times so that describe() gives exact, predictable text.
const QDateTime kSent(QDate(2026, 12, 13), QTime(7, 30, 2), QTimeZone::utc());
const QDateTime kFailed(QDate(2026, 12, 13), QTime(4, 10), QTimeZone::utc());

frame::StatusBook twoPanels()
{
    frame::StatusBook book;
    // hall fails at 04:10 and is sent a frame at 07:30. The later success does not clear the
    // earlier error, as the test below expects.
    book.recordFailure("hall", "http://192.168.1.50", "no answer from http://192.168.1.50/erase", kFailed);
    book.recordSent("hall", "http://192.168.1.50", "IMG_0042.jpg", QByteArray(32, '\x5a'), kSent);
    book.recordSent("study", "http://192.168.1.51", "pexels-photo-20071011.jpeg", QByteArray(32, '\x01'), kSent);
    return book;
}

class PanelStatusTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath("frame-status.json"); }
    void write(const QByteArray &bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
};

TEST_F(PanelStatusTest, KeepsTheLastFrameAndTheLastErrorOfEachPanel)
{
    const frame::StatusBook book = twoPanels();
    ASSERT_EQ(book.panels().size(), 2u);
    const frame::PanelStatus *hall = book.find("hall");
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->lastFrame, "IMG_0042.jpg");
    EXPECT_EQ(hall->sentAt, kSent);
    EXPECT_EQ(hall->lastError, "no answer from http://192.168.1.50/erase");
    EXPECT_EQ(hall->failedAt, kFailed);
    // study never failed, so its failedAt stays invalid.
    EXPECT_FALSE(book.find("study")->failedAt.isValid());
}

TEST_F(PanelStatusTest, ReadsBackWhatItWrote)
{
    const frame::StatusBook book = twoPanels();
    ASSERT_TRUE(book.save(path()).ok());
    auto loaded = frame::StatusBook::load(path());
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    // Loading gives back equal panels, and saving leaves no temporary file beside the status file.
    EXPECT_EQ(loaded->panels(), book.panels());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"frame-status.json"});
}

TEST_F(PanelStatusTest, DescribesEachPanelOnALine)
{
    // Each panel gives one line: "name (host): FRAME sent TIME", followed by "; last error TIME:
    // MESSAGE" when it has failed. Times are written as yyyy-MM-dd HH:mm:ss.
    EXPECT_EQ(twoPanels().describe(),
              (QStringList{"hall (http://192.168.1.50): IMG_0042.jpg sent 2026-12-13 07:30:02; "
                           "last error 2026-12-13 04:10:00: no answer from http://192.168.1.50/erase",
                           "study (http://192.168.1.51): pexels-photo-20071011.jpeg sent 2026-12-13 07:30:02"}));
    frame::StatusBook fresh;
    fresh.recordFailure("hall", "http://h", "refused", kFailed);
    // A panel that only failed reads "nothing sent yet" in place of a frame.
    EXPECT_EQ(fresh.describe(),
              QStringList{"hall (http://h): nothing sent yet; last error 2026-12-13 04:10:00: refused"});
}

TEST_F(PanelStatusTest, ABadFileIsNamedWithWhatIsWrong)
{
    const std::string name = path().toStdString();
    // A missing file gets its own message, apart from a damaged one.
    auto missing = frame::StatusBook::load(path());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message,
              "status file '" + name + "' does not exist: the frame has not sent anything yet");

    // The cases are: unfinished JSON with the parser's byte offset, no "panels" key, an entry
    // missing fields, and a time that cannot be read. Panels are counted from 1.
    const struct {
        QByteArray bytes;
        const char *error;
    } cases[] = {
        {"{\"panels\": [", "' is damaged (unterminated array at byte 12)"},
        {"{\"panel\": []}", "' is damaged (no list of panels)"},
        {"{\"panels\": [{\"panel\": \"hall\"}]}", "' is damaged (panel 1 of the list)"},
        {"{\"panels\": [{\"panel\": \"a\", \"host\": \"\", \"lastFrame\": \"\", \"digest\": \"\", \"sentAt\": "
         "\"yesterday\", \"lastError\": \"\", \"failedAt\": \"\"}]}",
         "' is damaged (panel 1 of the list)"},
    };
    for (const auto &c : cases) {
        write(c.bytes);
        auto loaded = frame::StatusBook::load(path());
        ASSERT_FALSE(loaded.ok()) << c.bytes.constData();
        EXPECT_EQ(loaded.error().message, "status file '" + name + c.error);
    }
}

} // namespace
