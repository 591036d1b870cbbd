// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/photo_source.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using intake::PhotoStep;

// The id fills both the folder and the file name, sign included, so −2 gives "pexels-photo--2";
// the second argument replaces the default host.
TEST(PhotoAddress, WritesTheIdTwiceOnTheImageHost)
{
    EXPECT_EQ(intake::photoAddress(20071012),
              "https://images.pexels.com/photos/20071012/pexels-photo-20071012.jpeg");
    EXPECT_EQ(intake::photoAddress(-2, "http://127.0.0.1:8080"),
              "http://127.0.0.1:8080/photos/-2/pexels-photo--2.jpeg");
    EXPECT_EQ(intake::photoAddress(0, "http://h"), "http://h/photos/0/pexels-photo-0.jpeg");
}

struct BaseCase {
    const char *name;
    const char *given;
    // A null pointer means checkedPhotoBase must refuse the input.
    const char *accepted; // nullptr: refused

    friend std::ostream &operator<<(std::ostream &out, const BaseCase &c) { return out << c.name; }
};

class PhotoBase : public testing::TestWithParam<BaseCase> {};

TEST_P(PhotoBase, AcceptsSchemeHostAndPortOnly)
{
    auto checked = intake::checkedPhotoBase(QString::fromUtf8(GetParam().given));
    if (GetParam().accepted) {
        ASSERT_TRUE(checked.ok()) << checked.error().message;
        // An accepted base comes back trimmed of blanks and of a trailing slash.
        EXPECT_EQ(*checked, QString::fromUtf8(GetParam().accepted));
    } else {
        EXPECT_FALSE(checked.ok());
    }
}

// Anything beyond scheme, host and port is refused: a path, a query, user info, an ftp scheme, no
// scheme, or nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhotoBase,
    testing::Values(BaseCase{"ImageHost", "https://images.pexels.com", "https://images.pexels.com"},
                    BaseCase{"SlashDropped", "http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
                    BaseCase{"BlanksTrimmed", " https://mirror.example ", "https://mirror.example"},
                    BaseCase{"FtpScheme", "ftp://images.pexels.com", nullptr},
                    BaseCase{"NoScheme", "images.pexels.com", nullptr},
                    BaseCase{"Path", "https://h/sub", nullptr},
                    BaseCase{"Query", "https://h/?q=1", nullptr},
                    BaseCase{"UserInfo", "https://user@h", nullptr},
                    BaseCase{"Empty", "", nullptr}),
    testing::PrintToStringParamName());

TEST(PhotoBaseFromEnvironment, DefaultsToTheImageHostAndRefusesABadValue)
{
    // The variable is saved and restored at the end; isNull tells unset apart from set to an empty
    // value.
    const QByteArray saved = qgetenv(intake::kPhotoBaseVariable);
    qunsetenv(intake::kPhotoBaseVariable);
    auto unset = intake::photoBaseFromEnvironment();
    ASSERT_TRUE(unset.ok());
    EXPECT_EQ(*unset, "https://images.pexels.com");

    qputenv(intake::kPhotoBaseVariable, "http://127.0.0.1:8000/");
    auto local = intake::photoBaseFromEnvironment();
    ASSERT_TRUE(local.ok());
    EXPECT_EQ(*local, "http://127.0.0.1:8000");

    qputenv(intake::kPhotoBaseVariable, "file:///etc");
    // A refused value makes the call fail rather than fall back to the default host.
    EXPECT_FALSE(intake::photoBaseFromEnvironment().ok());

    if (saved.isNull())
        qunsetenv(intake::kPhotoBaseVariable);
    else
        qputenv(intake::kPhotoBaseVariable, saved);
}

// One command run: the step and the counter it starts from, the id it looks at first, the step and
// id tried after that id fails, and the title shown for the first id.
struct StepCase {
    const char *name;
    PhotoStep step;
    qint64 counter;
    qint64 first;            // the id looked at first
    PhotoStep retryStep;     // after that id fails
    qint64 retryId;
    const char *title;       // stepTitle at `first`

    friend std::ostream &operator<<(std::ostream &out, const StepCase &c) { return out << c.name; }
};

class Stepping : public testing::TestWithParam<StepCase> {};

TEST_P(Stepping, MovesTheCounterAsTheCommandSays)
{
    const StepCase &c = GetParam();
    const qint64 first = intake::firstPhotoId(c.step, c.counter);
    EXPECT_EQ(first, c.first);
    const intake::PhotoRetry retry = intake::retryAfterFailure(c.step, first);
    EXPECT_EQ(retry.step, c.retryStep);
    EXPECT_EQ(retry.id, c.retryId);
    EXPECT_EQ(intake::stepTitle(c.step, first), QString::fromUtf8(c.title));
}

// Traced: Forward10 from 100 looks at 110 and, if that fails, goes on as Forward1 at 112; Back1
// from 1 looks at 0 and then −2, two ids at a time; Current looks at the counter itself, then the
// id after it, and has an empty title.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stepping,
    testing::Values(StepCase{"Forward1", PhotoStep::Forward1, 20071011, 20071012, PhotoStep::Forward1, 20071014, "Palimar 20071012 +1"},
                    StepCase{"Forward10", PhotoStep::Forward10, 100, 110, PhotoStep::Forward1, 112, "Palimar 110 +10"},
                    StepCase{"Forward50", PhotoStep::Forward50, 100, 150, PhotoStep::Forward1, 152, "Palimar 150 +50"},
                    StepCase{"Back1ToZero", PhotoStep::Back1, 1, 0, PhotoStep::Back1, -2, "Palimar 0 -1"},
                    StepCase{"Back1BelowZero", PhotoStep::Back1, -5, -6, PhotoStep::Back1, -8, "Palimar -6 -1"},
                    StepCase{"Current", PhotoStep::Current, 500, 500, PhotoStep::Current, 501, ""}),
    testing::PrintToStringParamName());

TEST(PhotoStep, OnlyTheForwardStepsTitleBeforeDownloading)
{
    EXPECT_TRUE(intake::titleBeforeDownload(PhotoStep::Forward1));
    EXPECT_TRUE(intake::titleBeforeDownload(PhotoStep::Forward50));
    EXPECT_FALSE(intake::titleBeforeDownload(PhotoStep::Back1));
    EXPECT_FALSE(intake::titleBeforeDownload(PhotoStep::Current));
}

TEST(StoredPhotoId, KeepsTheLow32BitsSigned)
{
    EXPECT_EQ(intake::storedPhotoId(20071011), 20071011);
    // 2^31 does not fit in 32 signed bits and wraps to the lowest int; −2147483647 − 1 is written
    // so because 2147483648 is not an int literal.
    EXPECT_EQ(intake::storedPhotoId(2147483648LL), -2147483647 - 1);
    EXPECT_EQ(intake::storedPhotoId(-2), -2);
    // The bit above the low 32 is dropped, leaving 5.
    EXPECT_EQ(intake::storedPhotoId(0x1'0000'0005LL), 5);
}

} // namespace
