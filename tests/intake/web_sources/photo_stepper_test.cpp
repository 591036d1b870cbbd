// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/photo_stepper.h"
#include "support/fake_http_host.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using intake::PhotoStep;
using testsupport::FakeHttpHost;
using namespace std::chrono_literals;

QString photoPath(qint64 id)
{
    // Both %1 take the id, matching the path photoAddress builds.
    return QStringLiteral("/photos/%1/pexels-photo-%1.jpeg").arg(id);
}

// One command against a fake image host, with every signal recorded.
class PhotoStepper : public testing::Test {
protected:
    void SetUp() override
    {
        // The fake host listens locally; the stepper downloads from it into upl.jpg in the
        // temporary directory, with a 2 s timeout per id.
        ASSERT_TRUE(m_host.listen());
        ASSERT_TRUE(m_dir.isValid());
        m_stepper.setPhotoBase(m_host.base());
        m_stepper.download().setTargetPath(m_dir.filePath("upl.jpg"));
        m_stepper.download().setTimeout(2s);
        QObject::connect(&m_stepper, &intake::PhotoStepper::counterChanged, [this](qint64 c) { m_counter = c; });
        QObject::connect(&m_stepper, &intake::PhotoStepper::titleChanged, [this](const QString &t) { m_titles << t; });
    }
    // Reply fields are status, reason text, body, extra header lines and a final flag; the stall
    // tests set that flag true.
    void photoAt(qint64 id) { m_host.setReply(photoPath(id), {200, "OK", photoBody(id), {}, false}); }
    // The JPEG signature, then the id, so each photo can be told apart.
    static QByteArray photoBody(qint64 id) { return "\xFF\xD8\xFF jpeg " + QByteArray::number(id); }
    // Runs `step` from `counter` to its end.
    void run(PhotoStep step, qint64 counter)
    {
        // The counter is reset to the start value so the test sees only what this command moves it
        // to.
        m_counter = counter;
        ASSERT_TRUE(m_stepper.start(step, counter));
        // Waits up to 20 s for the command to end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_stepper.running(); }, 20'000));
    }
    QList<QString> paths(std::initializer_list<qint64> ids)
    {
        QList<QString> list;
        for (qint64 id : ids)
            list << photoPath(id);
        return list;
    }

    FakeHttpHost m_host;
    QTemporaryDir m_dir;
    intake::PhotoStepper m_stepper;
    qint64 m_counter = 0;
    QStringList m_titles;
    // Declared after m_stepper, so each spy is built once the stepper it watches exists.
    QSignalSpy m_found{&m_stepper, &intake::PhotoStepper::photoFound};
    QSignalSpy m_failed{&m_stepper, &intake::PhotoStepper::steppingFailed};
};

intake::PhotoFound found(const QSignalSpy &spy)
{
    // First emission, first argument, unpacked as a PhotoFound.
    return spy.first().first().value<intake::PhotoFound>();
}

TEST_F(PhotoStepper, F1AsksForTheNextIdAndTitlesIt)
{
    photoAt(20071012);
    run(PhotoStep::Forward1, 20071011);
    EXPECT_EQ(m_host.requestedPaths(), QList<QString>{"/photos/20071012/pexels-photo-20071012.jpeg"});
    // Forward steps emit their title before downloading, so the found photo carries an empty
    // title.
    EXPECT_EQ(m_titles, QStringList{"Palimar 20071012 +1"});
    ASSERT_EQ(m_found.size(), 1);
    EXPECT_EQ(found(m_found).id, 20071012);
    EXPECT_EQ(found(m_found).address, m_host.base() + "/photos/20071012/pexels-photo-20071012.jpeg");
    EXPECT_TRUE(found(m_found).title.isEmpty());
    EXPECT_EQ(m_counter, 20071012);
    QFile saved(found(m_found).path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), photoBody(20071012));
}

TEST_F(PhotoStepper, F2AfterAFailureGoesOnAsF1TwoIdsUp)
{
    photoAt(112);
    run(PhotoStep::Forward10, 100);
    // 110 has no reply and fails; the command then goes on as Forward1 two ids up, which is the
    // step the found photo reports.
    EXPECT_EQ(m_host.requestedPaths(), paths({110, 112}));
    EXPECT_EQ(m_titles, (QStringList{"Palimar 110 +10", "Palimar 112 +1"}));
    ASSERT_EQ(m_found.size(), 1);
    EXPECT_EQ(found(m_found).step, PhotoStep::Forward1);
    EXPECT_EQ(m_counter, 112);
}

TEST_F(PhotoStepper, F4TriesEverySecondIdDownwardAndTitlesOnlyAfterSuccess)
{
    photoAt(-2);
    run(PhotoStep::Back1, 1);
    EXPECT_EQ(m_host.requestedPaths(), (QList<QString>{"/photos/0/pexels-photo-0.jpeg", "/photos/-2/pexels-photo--2.jpeg"}));
    EXPECT_TRUE(m_titles.isEmpty());
    ASSERT_EQ(m_found.size(), 1);
    // Back1 emits no title along the way; the title only comes with the found photo.
    EXPECT_EQ(found(m_found).title, "Palimar -2 -1");
    EXPECT_EQ(m_counter, -2);
}

TEST_F(PhotoStepper, DownloadConvertStepLooksAtTheCurrentIdThenEveryIdUp)
{
    photoAt(500);
    run(PhotoStep::Current, 500);
    EXPECT_EQ(m_host.requestedPaths(), paths({500}));
    ASSERT_EQ(m_found.size(), 1);
    EXPECT_EQ(found(m_found).id, 500);
    EXPECT_TRUE(m_titles.isEmpty());

    photoAt(503);
    run(PhotoStep::Current, 501);
    // Requested paths add up over both runs; the second run, from 501, steps up one id at a time
    // and finds 503.
    EXPECT_EQ(m_host.requestedPaths(), paths({500, 501, 502, 503}));
    EXPECT_EQ(m_counter, 503);
}

TEST_F(PhotoStepper, RedirectsErrorsAndWebPagesCountAsFailures)
{
    // The 301 is not followed, so 20 is never asked for; the 500 status and the HTML page served
    // with 200 both count as failures.
    m_host.setReply(photoPath(11), {301, "Moved Permanently", {}, "Location: " + photoPath(20).toLatin1() + "\r\n", false});
    m_host.setReply(photoPath(13), {500, "Internal Server Error", {}, {}, false});
    m_host.setReply(photoPath(15), {200, "OK", "<html><body>Not here</body></html>", {}, false});
    photoAt(17);
    photoAt(20);
    run(PhotoStep::Forward1, 10);
    EXPECT_EQ(m_host.requestedPaths(), paths({11, 13, 15, 17}));
    ASSERT_EQ(m_found.size(), 1);
    EXPECT_EQ(found(m_found).id, 17);
}

TEST_F(PhotoStepper, GivesUpAfterTheBoundWithAStatusText)
{
    m_stepper.setMaxIds(5);
    QSignalSpy attempts(&m_stepper, &intake::PhotoStepper::attemptFailed);
    run(PhotoStep::Forward1, 0);
    // Five ids at two apart from 1, each one firing attemptFailed before the command gives up.
    EXPECT_EQ(m_host.requestedPaths(), paths({1, 3, 5, 7, 9}));
    EXPECT_EQ(attempts.size(), 5);
    EXPECT_TRUE(m_found.isEmpty());
    ASSERT_EQ(m_failed.size(), 1);
    EXPECT_EQ(m_failed.first().first().toString(),
              QStringLiteral("Не удалось загрузить фото, проверено номеров: 5 (последний 9)"));
    // The counter is left at the last id tried.
    EXPECT_EQ(m_counter, 9);
}

TEST_F(PhotoStepper, DefaultBoundIsFiftyIds)
{
    run(PhotoStep::Back1, 0);
    EXPECT_EQ(m_host.requestedPaths().size(), 50);
    // Back1 from 0 starts at −1 and steps by two, so the 50th id is −1 − 2 × 49 = −99.
    EXPECT_EQ(m_host.requestedPaths().last(), photoPath(-99));
    EXPECT_EQ(m_failed.size(), 1);
}

TEST_F(PhotoStepper, StopEndsAStalledCommandAtOnce)
{
    m_host.setReply(photoPath(8), {200, "OK", {}, {}, true});
    ASSERT_TRUE(m_stepper.start(PhotoStep::Forward1, 5)); // 6 fails, then 8 stalls
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_host.requestedPaths().size() == 2; }, 5'000));
    // While a command runs, a second start is refused.
    EXPECT_FALSE(m_stepper.start(PhotoStep::Forward1, 5)); // one command at a time
    m_stepper.stop();
    // stop ends the command before returning: running is false and the failure is already
    // signalled.
    EXPECT_FALSE(m_stepper.running());
    ASSERT_EQ(m_failed.size(), 1);
    EXPECT_EQ(m_failed.first().first().toString(), QStringLiteral("Загрузка фото остановлена"));
    EXPECT_EQ(m_counter, 8);
    QTest::qWait(100);
    // After the stop, no further id is requested.
    EXPECT_EQ(m_host.requestedPaths().size(), 2);
}

TEST_F(PhotoStepper, StalledDownloadTimesOutAndTheNextIdIsTried)
{
    // The short timeout turns the stalled reply for 1 into a failure, so 3 is tried and found.
    m_stepper.download().setTimeout(200ms);
    m_host.setReply(photoPath(1), {200, "OK", {}, {}, true});
    photoAt(3);
    run(PhotoStep::Forward1, 0);
    EXPECT_EQ(m_host.requestedPaths(), paths({1, 3}));
    EXPECT_EQ(m_found.size(), 1);
}

TEST_F(PhotoStepper, SaveFailureEndsWithoutTryingMoreIds)
{
    photoAt(1);
    photoAt(3);
    // The target's directory does not exist, so saving id 1 fails and stepping ends there even
    // though 3 would be served.
    m_stepper.download().setTargetPath(m_dir.filePath("missing/upl.jpg"));
    run(PhotoStep::Forward1, 0);
    EXPECT_EQ(m_host.requestedPaths(), paths({1}));
    ASSERT_EQ(m_failed.size(), 1);
    EXPECT_TRUE(m_failed.first().first().toString().startsWith(QStringLiteral("Не удалось сохранить ")));
}

} // namespace
