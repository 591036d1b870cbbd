// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/frame_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace conversion {
namespace {

namespace fs = std::filesystem;

// Root may write into a directory without write permission, but not into an
// immutable one. False where the file system has no such flag.
bool setImmutable(const fs::path &dir, bool immutable)
{
#ifdef __linux__
    // The directory is opened read-only only to get a descriptor for the flag ioctls.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are read first so that setting them changes only the immutable bit. Either ioctl
    // can fail without the right privilege or where the file system lacks the flag.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
#else
    (void)dir;
    (void)immutable;
    return false;
#endif
}

// Creates a file named probe and then removes it. The error_code overload of remove keeps a failed
// removal from throwing.
bool canCreateFileIn(const fs::path &dir)
{
    const fs::path probe = dir / "probe";
    const bool created = std::ofstream(probe).is_open();
    std::error_code ignored;
    fs::remove(probe, ignored);
    return created;
}

class SaveBytesToFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random seed and the test name make a directory of its own for each test and run.
        // remove_all clears anything left from an earlier run first.
        m_dir = fs::temp_directory_path()
            / ("palimar-frame-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
               + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // The immutable flag and the owner's permissions must be restored before remove_all, because
    // UnwritableDirectoryKeepsTheOldFile leaves the directory immutable or read-only. The result
    // of setImmutable is ignored, since the flag may never have been set.
    void TearDown() override
    {
        setImmutable(m_dir, false);
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }

    static std::vector<std::uint8_t> read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Each test compares this listing with a single expected path, so any extra file, such as a
    // temporary file left behind, fails the test.
    std::vector<fs::path> entries() const
    {
        return {fs::directory_iterator(m_dir), fs::directory_iterator()};
    }

    fs::path m_dir;
};

TEST_F(SaveBytesToFileTest, ReplacesTheWholeFileAndLeavesNothingElse)
{
    const fs::path target = m_dir / "arrayadr.bin";
    const std::vector<std::uint8_t> longer(1000, 0x36);
    const std::vector<std::uint8_t> shorter{0x05, 0x66, 0x11};
    // Writing 1000 bytes and then 3 bytes must leave exactly 3 bytes, so a shorter save must not
    // keep the old tail.
    for (const auto *bytes : {&longer, &shorter}) {
        const Status status = SaveBytesToFile(*bytes, target.string());
        ASSERT_TRUE(status.ok()) << status.error().message;
        EXPECT_EQ(read(target), *bytes);
    }
    EXPECT_EQ(entries(), std::vector<fs::path>{target});
}

TEST_F(SaveBytesToFileTest, EmptyArrayMakesAnEmptyFile)
{
    const fs::path target = m_dir / "arrayadr.bin";
    ASSERT_TRUE(SaveBytesToFile(std::vector<std::uint8_t>(5, 1), target.string()).ok());
    // An empty array must still leave a file behind, with size 0.
    ASSERT_TRUE(SaveBytesToFile({}, target.string()).ok());
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(SaveBytesToFileTest, UnwritableDirectoryKeepsTheOldFile)
{
    const fs::path target = m_dir / "arrayadr.bin";
    const std::vector<std::uint8_t> old{1, 2, 3};
    ASSERT_TRUE(SaveBytesToFile(old, target.string()).ok());
    // Owner read and execute only. Root can still create files in such a directory, so the
    // immutable flag is tried as well. The test is skipped when neither stops a probe file from
    // being created.
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (canCreateFileIn(m_dir) && !(setImmutable(m_dir, true) && !canCreateFileIn(m_dir)))
        GTEST_SKIP() << "no way to make a directory unwritable for this user here";

    const Status status = SaveBytesToFile(std::vector<std::uint8_t>(10, 9), target.string());
    ASSERT_FALSE(status.ok());
    // The error message must contain the full target path. The old bytes and the single entry must
    // survive the failed save.
    EXPECT_NE(status.error().message.find(target.string()), std::string::npos) << status.error().message;
    EXPECT_EQ(read(target), old);
    EXPECT_EQ(entries(), std::vector<fs::path>{target});
}

TEST_F(SaveBytesToFileTest, FailedRenameRemovesTheTemporaryFile)
{
    // A directory in the way: the data is written, but cannot take the name.
    const fs::path target = m_dir / "arrayadr.bin";
    // A non-empty directory takes the target's name, so the data can be written but cannot be
    // moved onto that name. The keep entry must survive, and the temporary file must be gone.
    fs::create_directory(target);
    fs::create_directory(target / "keep");

    const Status status = SaveBytesToFile(std::vector<std::uint8_t>(10, 9), target.string());
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("arrayadr.bin"), std::string::npos) << status.error().message;
    EXPECT_TRUE(fs::is_directory(target / "keep"));
    EXPECT_EQ(entries(), std::vector<fs::path>{target});
}

TEST_F(SaveBytesToFileTest, MissingDirectoryIsReportedWithThePath)
{
    const fs::path target = m_dir / "missing" / "arrayadr.bin";
    const Status status = SaveBytesToFile(std::vector<std::uint8_t>(4, 0), target.string());
    ASSERT_FALSE(status.ok());
    // The exact message is the quoted path followed by the text for a missing directory.
    EXPECT_EQ(status.error().message,
              "Cannot create file \"" + target.string() + "\". No such file or directory");
}

TEST_F(SaveBytesToFileTest, ReplacedFileKeepsItsPermissions)
{
    const fs::path target = m_dir / "arrayadr.bin";
    ASSERT_TRUE(SaveBytesToFile(std::vector<std::uint8_t>(3, 1), target.string()).ok());
    // Owner read and write plus group read is not a typical default, so a replaced file that kept
    // the default mode would fail the check below.
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, chosen);
    ASSERT_TRUE(SaveBytesToFile(std::vector<std::uint8_t>(4, 2), target.string()).ok());
    EXPECT_EQ(fs::status(target).permissions(), chosen);
    EXPECT_EQ(read(target), std::vector<std::uint8_t>(4, 2));
}

TEST_F(SaveBytesToFileTest, SymbolicLinkIsWrittenThrough)
{
    fs::create_directory(m_dir / "frames");
    const fs::path real = m_dir / "frames" / "panel.bin";
    const fs::path link = m_dir / "arrayadr.bin";
    ASSERT_TRUE(SaveBytesToFile(std::vector<std::uint8_t>(3, 1), real.string()).ok());
    // The link target is relative, so it resolves from the link's own directory. The save must
    // replace frames/panel.bin, keep arrayadr.bin a link, and leave nothing else in frames.
    fs::create_symlink(fs::path("frames") / "panel.bin", link); // relative to the link's folder
    ASSERT_TRUE(SaveBytesToFile(std::vector<std::uint8_t>(5, 7), link.string()).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(real), std::vector<std::uint8_t>(5, 7));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(m_dir / "frames"), fs::directory_iterator()),
              std::vector<fs::path>{real});
}

TEST_F(SaveBytesToFileTest, NameAtTheFileSystemLimitWorks)
{
    // 255 bytes is the usual limit for one name on Linux file systems. A save to a name of that
    // length must succeed and leave only that entry.
    const fs::path target = m_dir / std::string(255, 'f');
    const Status status = SaveBytesToFile(std::vector<std::uint8_t>(2, 3), target.string());
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(read(target), std::vector<std::uint8_t>(2, 3));
    EXPECT_EQ(entries(), std::vector<fs::path>{target});
}

TEST_F(SaveBytesToFileTest, FilesWrittenTogetherAreAllOrNone)
{
    const fs::path frame = m_dir / "arrayadr.bin";
    const std::vector<std::uint8_t> old{1, 2, 3};
    ASSERT_TRUE(SaveBytesToFile(old, frame.string()).ok());
    const std::vector<std::uint8_t> fresh(6, 4);
    // The third path sits in a directory that doesn't exist, so that save fails. Then neither of
    // the other files may change: the frame keeps its old bytes and listing.txt is not created.
    const std::vector<FileContent> files{{fresh, frame.string()},
                                         {fresh, (m_dir / "listing.txt").string()},
                                         {fresh, (m_dir / "missing" / "preview.png").string()}};
    const Status status = SaveFilesTogether(files);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("preview.png"), std::string::npos) << status.error().message;
    EXPECT_EQ(read(frame), old);
    EXPECT_EQ(entries(), std::vector<fs::path>{frame});

    // Without the failing path, the first two files are written together, and both hold the new
    // bytes.
    const std::vector<FileContent> good(files.begin(), files.begin() + 2);
    ASSERT_TRUE(SaveFilesTogether(good).ok());
    EXPECT_EQ(read(frame), fresh);
    EXPECT_EQ(read(m_dir / "listing.txt"), fresh);
}

} // namespace
} // namespace conversion
