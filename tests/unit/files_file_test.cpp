#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/files.h"
#include "support/temp_dir.h"

using platform::File;

TEST(FileTest, ReadsSeeksAndTellsInABinaryFile) {
    TempDir dir;
    write_bytes(dir.file("data.bin"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    File file;
    ASSERT_TRUE(file.open(dir.file("DATA.BIN"), File::Mode::read));
    EXPECT_EQ(file.path(), dir.file("data.bin"));
    EXPECT_EQ(file.length(), 10);

    std::uint8_t buf[4];
    ASSERT_EQ(file.read(buf, 4), 4u);
    EXPECT_EQ(buf[3], 3);
    EXPECT_TRUE(file.seek_relative(2));
    EXPECT_EQ(file.tell(), 6);
    EXPECT_EQ(file.read(buf, 4), 4u);
    EXPECT_EQ(buf[0], 6);
    EXPECT_EQ(file.read(buf, 4), 0u);   // at the end
    EXPECT_TRUE(file.seek(1));
    EXPECT_EQ(file.read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 1);
    EXPECT_FALSE(file.write(buf, 1));   // opened read-only
}

TEST(FileTest, RefusesMissingFilesAndDirectories) {
    TempDir dir;
    File file;
    errno = 0;
    EXPECT_FALSE(file.open(dir.file("none"), File::Mode::read));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(file.open(dir.path().string(), File::Mode::read));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(file.open(dir.file("none"), File::Mode::read_write));
}

TEST(FileTest, CreateEmptiesAppendAddsAndLengthCountsBufferedBytes) {
    TempDir dir;
    write_text(dir.file("out.txt"), "old content");
    {
        File file;
        ASSERT_TRUE(file.open(dir.file("out.txt"), File::Mode::create));
        ASSERT_TRUE(file.write("abc", 3));
        EXPECT_EQ(file.length(), 3);
        EXPECT_TRUE(file.sync());
        EXPECT_TRUE(file.close());
    }
    EXPECT_EQ(read_text(dir.file("out.txt")), "abc");
    {
        File file;
        ASSERT_TRUE(file.open(dir.file("out.txt"), File::Mode::append));
        ASSERT_TRUE(file.write("de", 2));
    }   // the destructor closes and writes out
    EXPECT_EQ(read_text(dir.file("out.txt")), "abcde");
    {
        File file;
        ASSERT_TRUE(file.open(dir.file("out.txt"), File::Mode::read_write));
        ASSERT_TRUE(file.seek(1));
        ASSERT_TRUE(file.write("X", 1));
    }
    EXPECT_EQ(read_text(dir.file("out.txt")), "aXcde");
}

TEST(FileTest, MovedFileKeepsItsStream) {
    TempDir dir;
    write_text(dir.file("a"), "hello");
    File first;
    ASSERT_TRUE(first.open(dir.file("a"), File::Mode::read));
    File second = std::move(first);
    EXPECT_FALSE(first.is_open());
    char c;
    EXPECT_EQ(second.read(&c, 1), 1u);
    EXPECT_EQ(c, 'h');
}

TEST(FileTest, WriteToAFullDiskIsReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    File file;
    ASSERT_TRUE(file.open("/dev/full", File::Mode::create));
    std::vector<char> block(4096, 'x');
    // The 512-byte buffer fills at once, so the failure shows on write or on sync.
    const bool written = file.write(block.data(), block.size());
    EXPECT_FALSE(written && file.sync());
}

TEST(FileStampTest, TellsSizeTimeAndReadOnly) {
    TempDir dir;
    const std::string path = dir.file("p");
    write_text(path, "12345");
    auto before = platform::file_stamp(path);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->size, 5);
    EXPECT_FALSE(before->read_only);

    File file;
    ASSERT_TRUE(file.open(path, File::Mode::read));
    EXPECT_EQ(file.stamp(), before);

    // Another program writes the same size later: the time tells.
    struct timespec times[2] = {{0, UTIME_OMIT}, {before->modified_ns / 1'000'000'000 + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    auto after = platform::file_stamp(path);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->same_content_as(*before));

    ::chmod(path.c_str(), 0444);
    EXPECT_TRUE(platform::file_stamp(path)->read_only);
    EXPECT_FALSE(platform::file_stamp(dir.file("missing")));
}

TEST(FileOpsTest, ExistsAndRemove) {
    TempDir dir;
    write_text(dir.file("Gone.txt"), "x");
    EXPECT_TRUE(platform::file_exists(dir.file("GONE.TXT")));
    EXPECT_TRUE(platform::remove_file(dir.file("gone.txt")));
    EXPECT_FALSE(platform::file_exists(dir.file("Gone.txt")));
    EXPECT_FALSE(platform::remove_file(dir.file("Gone.txt")));
}
