// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/browser_display.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// On Linux ru_maxrss is the peak resident size in kilobytes; it only ever rises, so a difference
// shows how far a call pushed the peak past its old value.
long peakResidentKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each test gets its own temporary directory, removed with the fixture.
class BrowserDisplay : public testing::Test {
protected:
    // Returns the path even if the file could not be opened; the failed open is only recorded as a
    // test failure.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(BrowserDisplay, DataUrlKeepsTheExtensionsLetterCase)
{
    // "abc" is "YWJj" in Base64; the media type repeats the file's extension with its letter case
    // as given.
    auto url = intake::FileToBase64(write("x.JPG", "abc"));
    ASSERT_TRUE(url.ok()) << url.error().message;
    EXPECT_EQ(*url, "data:image/JPG;base64,YWJj");
}

TEST_F(BrowserDisplay, EmptyFileGivesNothingAfterTheComma)
{
    auto url = intake::FileToBase64(write("upl.jpg", {}));
    ASSERT_TRUE(url.ok()) << url.error().message;
    EXPECT_EQ(*url, "data:image/jpg;base64,");
}

TEST_F(BrowserDisplay, DataUrlIsOneLineWithPadding)
{
    // 100 bytes is 33 groups of three, giving "////" each, then one 0xFF byte left over that
    // encodes as "/w==" with padding; the name with two dots checks that only the text after the
    // last dot is the extension.
    auto url = intake::FileToBase64(write("a.b.png", QByteArray(100, '\xff')));
    ASSERT_TRUE(url.ok());
    EXPECT_TRUE(url->startsWith("data:image/png;base64,////"));
    EXPECT_TRUE(url->endsWith("/w=="));
    EXPECT_FALSE(url->contains('\n'));
}

TEST_F(BrowserDisplay, ExtensionThatCouldBreakTheScriptIsRefused)
{
    // Extensions holding a quote, a space, a semicolon or a non-ASCII letter are refused, since
    // the extension is written into the script inside a quoted string.
    for (const char *name : {"x.j\"pg", "x.jp g", "x.j;alert(1)", "x.jpé"}) {
        auto url = intake::FileToBase64(write(QString::fromUtf8(name), "abc"));
        EXPECT_FALSE(url.ok()) << name;
    }
}

TEST_F(BrowserDisplay, UnreadableFileIsAnError)
{
    auto url = intake::FileToBase64(m_dir.filePath("missing.jpg"));
    ASSERT_FALSE(url.ok());
    // The error names the file that could not be read.
    EXPECT_NE(url.error().message.find("missing.jpg"), std::string::npos);
}

TEST_F(BrowserDisplay, MissingFileIsReportedForTheMessageBox)
{
    const QString path = m_dir.filePath("upl.jpg");
    auto script = intake::LoadImageFromDisk(path);
    ASSERT_FALSE(script.ok());
    // The message is a fixed prefix followed by the full path.
    EXPECT_EQ(QString::fromStdString(script.error().message), QStringLiteral("Файл не существует: ") + path);
}

// Written out independently, line by line, as the browser must receive it.
TEST_F(BrowserDisplay, ScriptIsTheTwentySevenLinesByteForByte)
{
    // Lines end in CRLF and the last line has none, so 27 lines hold 26 breaks; the comment and
    // message bytes are compared as written, in UTF-8.
    const QByteArray expected =
        "try {\r\n"
        "  var img = new Image();\r\n"
        "  \r\n"
        "  img.onload = function() {\r\n"
        "    document.body.innerHTML = \"\";\r\n"
        "    document.body.appendChild(img);\r\n"
        "    \r\n"
        "    // \xD0\xA3\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xB0\xD0\xB2\xD0\xBB\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xB5\xD0\xBC"
        " \xD1\x81\xD1\x82\xD0\xB8\xD0\xBB\xD0\xB8\r\n"
        "    img.style.maxWidth = \"100%\";\r\n"
        "    img.style.maxHeight = \"100%\";\r\n"
        "    img.style.display = \"block\";\r\n"
        "    img.style.margin = \"0 auto\";\r\n"
        "    \r\n"
        "    // \xD0\xA3\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xB0\xD0\xB2\xD0\xBB\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xB5\xD0\xBC"
        " \xD1\x84\xD0\xBE\xD0\xBD\r\n"
        "    document.body.style.backgroundColor = \"#585858\";\r\n"
        "    document.documentElement.style.backgroundColor = \"#585858\";\r\n"
        "  };\r\n"
        "  \r\n"
        "  img.onerror = function() {\r\n"
        "    document.body.innerHTML = \"<div style='color: white; text-align: center; padding: 20px;'>"
        "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 \xD0\xB7\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB8"
        " \xD0\xB8\xD0\xB7\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F</div>\";\r\n"
        "  };\r\n"
        "  \r\n"
        "  img.src = \"data:image/jpg;base64,YWJj\";\r\n"
        "  \r\n"
        "} catch (e) {\r\n"
        "  console.error(\"Error loading image:\", e);\r\n"
        "}";
    auto script = intake::LoadImageFromDisk(write("upl.jpg", "abc"));
    ASSERT_TRUE(script.ok()) << script.error().message;
    // The script is compared through its UTF-8 form, byte for byte.
    EXPECT_EQ(script->toUtf8(), expected);
    EXPECT_EQ(script->count(QStringLiteral("\r\n")), 26);
}

TEST_F(BrowserDisplay, FileOverTheCapIsRefused)
{
    const QString path = m_dir.filePath("huge.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the cap; both LoadImageFromDisk and FileToBase64 refuse it.
    ASSERT_TRUE(file.resize(intake::kMaxDisplayBytes + 1)); // sparse: no disk is used
    file.close();
    auto script = intake::LoadImageFromDisk(path);
    ASSERT_FALSE(script.ok());
    EXPECT_NE(script.error().message.find("huge.jpg"), std::string::npos);
    EXPECT_FALSE(intake::FileToBase64(path).ok());
}

// The script for a large file costs its own size and little more: some 2.7 times the
// file (Base64 as UTF-16), where building it from copies took three times that.
TEST_F(BrowserDisplay, LargeFileCostsLittleMoreThanItsScript)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator keeps freed memory aside, so the peak says nothing here";
#endif
    constexpr qint64 kFileBytes = 24 * 1024 * 1024;
    const QString path = m_dir.filePath("big.jpg");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 24 MiB of zero bytes, whose Base64 begins "AAAA".
        ASSERT_TRUE(file.resize(kFileBytes));
    }
    const long before = peakResidentKib();
    auto script = intake::LoadImageFromDisk(path);
    const long grown = peakResidentKib() - before;
    ASSERT_TRUE(script.ok()) << script.error().message;
    EXPECT_TRUE(script->contains(QStringLiteral("data:image/jpg;base64,AAAA")));
    // Equal capacity and size means the returned string holds no spare room.
    EXPECT_EQ(script->capacity(), script->size());
    const qint64 scriptBytes = script->size() * qint64(sizeof(QChar));
    // The script is about 24 MiB × 4/3 characters at two bytes each, some 64 MiB; the peak may
    // grow by at most a quarter more than that.
    EXPECT_LT(grown * 1024, scriptBytes * 5 / 4) << "grew " << grown << " KiB for a script of " << scriptBytes;
}

} // namespace
