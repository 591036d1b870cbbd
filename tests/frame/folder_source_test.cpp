// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/folder_source.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using frame::FolderOrder;
using frame::FolderSource;

// Each test gets a fresh picture folder (m_root) and a separate state folder (m_state), so the
// history file written by saveHistory never lands among the pictures being scanned.
class FolderSourceTest : public testing::Test {
protected:
    // Both temporary folders must exist before any file is added; a failed ASSERT in SetUp stops
    // the test before its body runs.
    void SetUp() override { ASSERT_TRUE(m_root.isValid() && m_state.isValid()); }

    // Picture files are chosen by extension alone, so a few bytes will do.
    void add(const QString &path, const QDateTime &modified = {})
    {
        const QString full = m_root.filePath(path);
        // The path may name subfolders, e.g. "sub/deeper/d.JPEG", so "sub/deeper" is created
        // first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not decoded here");
        file.flush(); // closing must not write after the time is set
        // A default QDateTime is invalid and leaves whatever time the file system gave the new
        // file; the date-order test passes explicit times so the order is fixed.
        if (modified.isValid()) {
            ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    }
    void remove(const QString &path) { ASSERT_TRUE(QFile::remove(m_root.filePath(path))); }

    // Every source made here shares one folder and one history path, so a second source made after
    // saveHistory can restore the first one's place; the seed matters only for Shuffle.
    FolderSource source(FolderOrder order, std::uint64_t seed = 1) const
    {
        return FolderSource(m_root.path(), order, historyPath(), seed);
    }
    QString historyPath() const { return m_state.filePath("frame-history.json"); }

    // The next `count` pictures, relative to the folder.
    QStringList picks(FolderSource &folder, int count) const
    {
        // A failed next() records a non-fatal failure and ends the loop early, so the list can be
        // shorter than count; callers notice this through the expected list or size.
        QStringList picked;
        for (int i = 0; i < count; ++i) {
            auto path = folder.next();
            EXPECT_TRUE(path.ok()) << path.error().message;
            if (!path)
                break;
            // next() yields a path that this turns into one relative to m_root, e.g. "sub/c.png",
            // the form the expected lists use.
            picked.push_back(QDir(m_root.path()).relativeFilePath(*path));
        }
        return picked;
    }

    // Five pictures with different extensions; under Name order "1.jpg" comes first.
    void addFive()
    {
        for (const char *name : {"1.jpg", "2.jpg", "3.png", "4.gif", "5.bmp"})
            add(QString::fromLatin1(name));
    }

    QTemporaryDir m_root;
    QTemporaryDir m_state;
};

// The match is on the extension, whatever its case ("a.JPEG", "a.HEIC"); a bare "jpg", a trailing
// ".part", the vector formats wmf and emf, and "Thumbs.db" are refused.
TEST(PictureFileName, ByTheExtensionsPalimarReads)
{
    for (const char *name : {"a.jpg", "a.JPEG", "a.png", "a.gif", "a.tif", "a.tiff", "a.bmp", "a.svg", "a.ico",
                             "a.webp", "a.HEIC", "a.heif", "a.avif"})
        EXPECT_TRUE(frame::isPictureFileName(QString::fromLatin1(name))) << name;
    for (const char *name : {"a.txt", "a.wmf", "a.emf", "jpg", "a.jpg.part", "Thumbs.db"})
        EXPECT_FALSE(frame::isPictureFileName(QString::fromLatin1(name))) << name;
}

TEST_F(FolderSourceTest, ScansSubfoldersForPicturesOnly)
{
    for (const char *path : {"a.jpg", "B.png", "sub/c.gif", "sub/deeper/d.JPEG", ".hidden/e.jpg", "notes.txt",
                             "drawing.wmf", "g.bmp"})
        add(QString::fromLatin1(path));
    auto scanned = source(FolderOrder::Name).scan();
    ASSERT_TRUE(scanned.ok());
    // The sort ignores case ("a", "B", "g"), so it is not a plain byte order, in which "B.png"
    // would come first. The files under ".hidden", "notes.txt" and "drawing.wmf" are left out.
    EXPECT_EQ(*scanned, (QStringList{"a.jpg", "B.png", "g.bmp", "sub/c.gif", "sub/deeper/d.JPEG"}));
}

TEST_F(FolderSourceTest, NameOrderGoesRoundAndOnAfterARestart)
{
    for (const char *path : {"b.jpg", "A.jpg", "sub/c.png"})
        add(QString::fromLatin1(path));
    FolderSource first = source(FolderOrder::Name);
    // After the third picture the order wraps, so the fourth pick is "A.jpg" again.
    EXPECT_EQ(picks(first, 4), (QStringList{"A.jpg", "b.jpg", "sub/c.png", "A.jpg"}));
    ASSERT_TRUE(first.saveHistory().ok());

    // A new source with the same history path: after restoreHistory it goes on after "A.jpg", the
    // last one shown, and does not start over at "A.jpg".
    FolderSource again = source(FolderOrder::Name);
    ASSERT_TRUE(again.restoreHistory().ok());
    EXPECT_EQ(picks(again, 1), QStringList{"b.jpg"});
}

TEST_F(FolderSourceTest, NameOrderGoesOnFromADeletedPicture)
{
    for (const char *path : {"a.jpg", "b.jpg", "c.jpg"})
        add(QString::fromLatin1(path));
    FolderSource folder = source(FolderOrder::Name);
    EXPECT_EQ(picks(folder, 2), (QStringList{"a.jpg", "b.jpg"}));
    // The last shown picture, "b.jpg", is deleted and "bb.jpg" added. The next pick is the first
    // name that sorts after "b.jpg", so the place is kept by name and not by position.
    remove("b.jpg");
    add("bb.jpg");
    EXPECT_EQ(picks(folder, 3), (QStringList{"bb.jpg", "c.jpg", "a.jpg"}));
}

TEST_F(FolderSourceTest, DateOrderOldestFirst)
{
    // Fixed UTC times keep the expected order the same in any local time zone.
    const QDateTime base(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    add("new.jpg", base.addDays(3));
    add("old.jpg", base);
    add("middle.jpg", base.addDays(1));
    add("middle-too.jpg", base.addDays(1));
    FolderSource folder = source(FolderOrder::Date);
    // "middle.jpg" and "middle-too.jpg" have equal times and are ordered by name. '-' sorts before
    // '.', so "middle-too.jpg" comes first. The fifth pick wraps to "old.jpg".
    EXPECT_EQ(picks(folder, 5), (QStringList{"old.jpg", "middle-too.jpg", "middle.jpg", "new.jpg", "old.jpg"}));
}

// Runs the shuffle checks once per seed; Range(1, 21) excludes its end, giving seeds 1 to 20.
class ShuffleSeeds : public FolderSourceTest, public testing::WithParamInterface<std::uint64_t> {};

TEST_P(ShuffleSeeds, EveryPictureOnceARoundAndNoRepeatAcrossRounds)
{
    addFive();
    FolderSource folder = source(FolderOrder::Shuffle, GetParam());
    const QStringList shown = picks(folder, 15);
    ASSERT_EQ(shown.size(), 15);
    // Each block of five picks is one round, and a set of five distinct names means every picture
    // appears once in it.
    for (int round = 0; round < 3; ++round) {
        const QStringList one = shown.mid(round * 5, 5);
        EXPECT_EQ(QSet<QString>(one.begin(), one.end()).size(), 5) << one.join(u' ').toStdString();
    }
    // Neighbouring picks must also differ where one round ends and the next begins, e.g. picks 4
    // and 5.
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_NE(shown[i], shown[i - 1]) << "at pick " << i;
}

INSTANTIATE_TEST_SUITE_P(FolderSource, ShuffleSeeds, testing::Range<std::uint64_t>(1, 21));

TEST_F(FolderSourceTest, ShuffleRoundsDiffer)
{
    addFive();
    FolderSource folder = source(FolderOrder::Shuffle, 7);
    QSet<QString> rounds;
    for (int round = 0; round < 10; ++round)
        rounds.insert(picks(folder, 5).join(u','));
    // Only two distinct orders among the ten rounds are required, so a seed that repeats an order
    // now and then still passes.
    EXPECT_GT(rounds.size(), 1) << "each round is shuffled anew";
}

TEST_F(FolderSourceTest, ShuffleRoundSurvivesARestart)
{
    addFive();
    FolderSource first = source(FolderOrder::Shuffle, 3);
    const QStringList before = picks(first, 2);
    ASSERT_TRUE(first.saveHistory().ok());

    // A different seed, 99: the rest of the round must come from the restored history, not from
    // this seed.
    FolderSource again = source(FolderOrder::Shuffle, 99);
    ASSERT_TRUE(again.restoreHistory().ok());
    const QStringList after = picks(again, 3);
    QSet<QString> round(before.begin(), before.end());
    round.unite(QSet<QString>(after.begin(), after.end()));
    EXPECT_EQ(round.size(), 5) << "the rest of the round, none of the first two again";
    // The first pick of the next round must not repeat the last pick of the restored round.
    EXPECT_NE(picks(again, 1).front(), after.back());
}

TEST_F(FolderSourceTest, ShuffleTakesInNewPicturesAndDropsDeletedOnes)
{
    for (const char *path : {"a.jpg", "b.jpg", "c.jpg"})
        add(QString::fromLatin1(path));
    FolderSource folder = source(FolderOrder::Shuffle, 5);
    const QString firstPick = picks(folder, 1).front();
    QStringList unseen{"a.jpg", "b.jpg", "c.jpg"};
    // One of the two unseen pictures is deleted and a new one is added in a subfolder mid-round.
    // The two picks left in the round must be exactly the survivor and the new picture.
    unseen.removeOne(firstPick);
    remove(unseen.takeFirst());
    add("sub/new.png");
    unseen.push_back("sub/new.png");

    const QStringList rest = picks(folder, 2);
    EXPECT_EQ(QSet<QString>(rest.begin(), rest.end()), QSet<QString>(unseen.begin(), unseen.end()));
}

TEST_F(FolderSourceTest, OnePictureIsShownEachTime)
{
    add("only.jpg");
    FolderSource folder = source(FolderOrder::Shuffle);
    // With one picture the no-repeat rule cannot hold, so the same picture is returned each time.
    EXPECT_EQ(picks(folder, 3), (QStringList{"only.jpg", "only.jpg", "only.jpg"}));
}

TEST_F(FolderSourceTest, DamagedHistoryIsReportedAndIgnored)
{
    addFive();
    // The four kinds of damage: truncated JSON, a folder that is not a string, a top-level array,
    // and an empty file.
    for (const QByteArray &damaged : {QByteArray("{\"folder\": \"/x\", \"shown\": [tru"), QByteArray("{\"folder\": 3}"),
                                      QByteArray("[1, 2]"), QByteArray("")}) {
        QFile file(historyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();

        FolderSource folder = source(FolderOrder::Name);
        const conversion::Status restored = folder.restoreHistory();
        ASSERT_FALSE(restored.ok()) << damaged.constData();
        // The message quotes the history file's path, followed by "is damaged".
        EXPECT_NE(restored.error().message.find(historyPath().toStdString() + "' is damaged"), std::string::npos)
            << restored.error().message;
        // After a refused restore the source still works and starts Name order from the beginning.
        EXPECT_EQ(picks(folder, 1), QStringList{"1.jpg"}) << "starts afresh";
    }
}

TEST_F(FolderSourceTest, AnotherFoldersHistoryIsLeftAside)
{
    addFive();
    QTemporaryDir other;
    // Writes, to the same history path, the history of a different folder holding only "z.jpg".
    FolderSource elsewhere(other.path(), FolderOrder::Name, historyPath());
    QFile picture(other.filePath("z.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    ASSERT_TRUE(elsewhere.next().ok());
    ASSERT_TRUE(elsewhere.saveHistory().ok());

    FolderSource folder = source(FolderOrder::Name);
    // Restoring another folder's history is not an error; it is just not applied, so Name order
    // still begins at "1.jpg".
    EXPECT_TRUE(folder.restoreHistory().ok());
    EXPECT_EQ(picks(folder, 1), QStringList{"1.jpg"});
}

TEST_F(FolderSourceTest, HistoryIsWrittenWholeWithNothingLeftBeside)
{
    addFive();
    FolderSource folder = source(FolderOrder::Shuffle);
    (void)picks(folder, 2);
    ASSERT_TRUE(folder.saveHistory().ok());
    ASSERT_TRUE(folder.saveHistory().ok());
    // QDir::Hidden also lists dot-files, so saving twice must leave no temporary or backup file
    // beside the history file.
    EXPECT_EQ(QDir(m_state.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"frame-history.json"});
}

TEST_F(FolderSourceTest, SaysWhyThereIsNoPicture)
{
    add("notes.txt");
    // The folder exists but holds only a non-picture, which gives a different message from a
    // missing folder.
    auto empty = source(FolderOrder::Name).next();
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message,
              "picture folder '" + m_root.path().toStdString() + "' holds no picture Palimar reads");

    FolderSource missing(m_root.filePath("gone"), FolderOrder::Name, historyPath());
    auto none = missing.next();
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "picture folder '" + m_root.filePath("gone").toStdString() + "' does not exist");
}

TEST(FolderOrderText, ReadsTheThreeOrders)
{
    EXPECT_EQ(*frame::parseFolderOrder(QStringLiteral("name")), FolderOrder::Name);
    // Surrounding spaces and capitals are accepted.
    EXPECT_EQ(*frame::parseFolderOrder(QStringLiteral(" Date ")), FolderOrder::Date);
    EXPECT_EQ(*frame::parseFolderOrder(QStringLiteral("shuffle")), FolderOrder::Shuffle);
    auto refused = frame::parseFolderOrder(QStringLiteral("random"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "'random' is not an order: use name, date or shuffle");
}

} // namespace
