/*
 * Checks platform::File and the free functions around it against real files, mostly in a temporary
 * directory that each test makes for itself. Results are read back by a second route, such as
 * read_text or a plain ifstream, once the File has been closed or destroyed and its buffered bytes
 * are out. FIFOs and /dev/full supply the waits and write failures that ordinary files cannot
 * give. Where a test looks at errno, it does so straight after the call that set it, before
 * another call can change it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/free_space.h"
#include "support/non_regular_files.h"
#include "support/temp_dir.h"

using platform::File;

TEST(FileTest, ReadsSeeksAndTellsInABinaryFile) {
    TempDir dir;
    write_bytes(dir.file("data.bin"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    File file;
    // The disk has the name in small letters and the caller asks in capitals. The open must still
    // find it, and path() must then give the spelling on the disk.
    ASSERT_TRUE(file.open(dir.file("DATA.BIN"), File::Mode::read));
    EXPECT_EQ(file.path(), dir.file("data.bin"));
    EXPECT_EQ(file.length(), 10);

    std::uint8_t buf[4];
    ASSERT_EQ(file.read(buf, 4), 4u);
    EXPECT_EQ(buf[3], 3);
    // Four bytes are read, so the position is 4 and the relative seek makes it 6. The next read
    // takes bytes 6 to 9 and stops exactly at length 10, which is why the one after it returns 0.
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
    // On Linux a plain read-only open of a directory succeeds, so EISDIR here depends on File
    // looking at the type of what it opened.
    EXPECT_FALSE(file.open(dir.path().string(), File::Mode::read));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(file.is_open());
    // The mode read_write needs an existing file; unlike create, it does not make one.
    EXPECT_FALSE(file.open(dir.file("none"), File::Mode::read_write));
}

// Every reader of the host's files and of packets opens them this way: what
// is no regular file is refused at once, without waiting for a FIFO's writer
// and without reading a device that never ends. A link to a file is fine.
TEST(FileTest, ReadingTakesRegularFilesOnlyAndNeverWaits) {
    TempDir dir;
    const std::string path = dir.file("STATUS.NET");
    for (SpecialFile kind : kSpecialFiles) {
        SCOPED_TRACE(describe(kind));
        ASSERT_TRUE(make_special_file(path, kind));
        const int expected = kind == SpecialFile::directory ? EISDIR : EINVAL;
        // The time bound turns an open that waits, as one on a FIFO without a writer would, into a
        // failed check instead of a test run that never ends.
        const CheckOutcome opened = ends_within(10, [&] {
            File file;
            errno = 0;
            return !file.open(dir.file("status.net"), File::Mode::read) && errno == expected && !file.is_open();
        });
        EXPECT_EQ(opened, CheckOutcome::held);
        const CheckOutcome by_descriptor = ends_within(10, [&] {
            errno = 0;
            return platform::open_for_reading(path) == -1 && errno == expected;
        });
        EXPECT_EQ(by_descriptor, CheckOutcome::held);
    }

    // The same FIFO with a writer that holds it open: still refused.
    ASSERT_TRUE(make_special_file(path, SpecialFile::fifo));
    // On Linux, opening a FIFO with O_RDWR returns at once, while O_WRONLY would wait for a
    // reader. With this writer present a blocking open for reading would succeed, so only a check
    // of the file type can refuse it.
    const int writer = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(ends_within(10, [&] { return !File().open(path, File::Mode::read); }), CheckOutcome::held);
    ::close(writer);

    write_text(dir.file("real"), "records");
    // The FIFO has to go first, because create_symlink fails when the name is already taken.
    std::filesystem::remove(path);
    std::filesystem::create_symlink(dir.file("real"), path);
    File file;
    ASSERT_TRUE(file.open(path, File::Mode::read));
    // One byte more than the text: the read fills seven, and the eighth stays zero to end the
    // string for EXPECT_STREQ.
    char bytes[8] = {};
    EXPECT_EQ(file.read(bytes, sizeof bytes), 7u);
    EXPECT_STREQ(bytes, "records");
    const int fd = platform::open_for_reading(path);
    EXPECT_GE(fd, 0);
    platform::close_descriptor(fd);
}

TEST(FileTest, CreateEmptiesAppendAddsAndLengthCountsBufferedBytes) {
    TempDir dir;
    write_text(dir.file("out.txt"), "old content");
    {
        File file;
        ASSERT_TRUE(file.open(dir.file("out.txt"), File::Mode::create));
        ASSERT_TRUE(file.write("abc", 3));
        // The old content had 11 bytes, so a length of 3 shows both that create emptied the file
        // and that bytes just written are counted before any sync.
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
        // Opening with read_write keeps the content: writing one byte at offset 1 turns "abcde"
        // into "aXcde" and leaves the length at 5.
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
    // Looking at the moved-from object is intended: it must report itself closed, so that only one
    // of the two owns the stream.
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

TEST(FreeSpaceTest, TellsWhatAFileSystemCanStillTake) {
    TempDir dir;
    const std::optional<std::uint64_t> free = platform::free_space(dir.path().string());
    ASSERT_TRUE(free);
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &fs), 0);
    // Free space can change between the two calls, so only an upper bound is checked: the size of
    // the whole file system, f_blocks counted in units of f_frsize.
    EXPECT_LE(*free, static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize);
    EXPECT_FALSE(platform::free_space(dir.file("missing/folder")));
}

TEST(FileCopyTest, CopiesARunByteForByteInTheKernelOrThroughABuffer) {
    TempDir dir;
    std::vector<char> source(3 * (1 << 20) + 777);
    // The term i * 7 alone repeats every 256 bytes. Adding i / 4096 shifts each block by one, so
    // byte 0 is 0 and byte 4096 is 1, and a block copied from its neighbour's place shows.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7 + i / 4096);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a case opens it.
    std::ofstream(dir.file("source"), std::ios::binary).write(source.data(), static_cast<std::streamsize>(source.size()));
    struct Case {
        const char* what;
        std::int64_t offset, length;
        bool through_pipe;   // no kernel copy into a pipe: the buffered way
    };
    // Each run must lie inside the source, as the comparison below relies on it. The long buffered
    // run starts at 3 and ends 7 bytes before the end, so a wrong offset at either side is seen.
    const Case cases[] = {
        {"nothing", 100, 0, false},
        {"one byte", 5, 1, false},
        {"a run from the middle to the end", 12345, static_cast<std::int64_t>(source.size()) - 12345, false},
        {"buffered, across several buffers", 3, static_cast<std::int64_t>(source.size()) - 10, true},
        {"buffered, one byte", 9, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        File from;
        ASSERT_TRUE(from.open(dir.file("source"), File::Mode::read));
        std::vector<char> got;
        if (c.through_pipe) {
            const std::string fifo = dir.file("fifo");
            // A second case through the pipe finds the FIFO of the one before, and mkfifo fails on
            // an existing name.
            std::filesystem::remove(fifo);
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            // Opening either end of a FIFO waits for the other, so the reader needs a thread of
            // its own. It fills `got`, which the test may touch only after the join.
            std::thread reader([&] {
                std::ifstream in(fifo, std::ios::binary);
                got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            });
            {
                // The inner scope closes the writing end before the join. Without that the reader
                // would never see the end of the data, and the join would wait forever.
                File to;
                // EXPECT and not ASSERT: returning from here would destroy a thread not yet
                // joined, which ends the whole program.
                EXPECT_TRUE(to.open(fifo, File::Mode::create));
                EXPECT_EQ(platform::copy_file_bytes(from, c.offset, c.length, to), platform::CopyFailure::none);
            }
            reader.join();
        } else {
            File to;
            ASSERT_TRUE(to.open(dir.file("copy"), File::Mode::create));
            to.write("head", 4);   // what the stream holds goes out first
            EXPECT_EQ(platform::copy_file_bytes(from, c.offset, c.length, to), platform::CopyFailure::none);
            ASSERT_TRUE(to.close());
            std::ifstream in(dir.file("copy"), std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ASSERT_GE(got.size(), 4u);
            EXPECT_EQ(std::string(got.begin(), got.begin() + 4), "head");
            got.erase(got.begin(), got.begin() + 4);
        }
        // The lengths must agree before std::equal runs, since it walks the source for as many
        // bytes as `got` holds.
        ASSERT_EQ(got.size(), static_cast<std::size_t>(c.length));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), source.begin() + c.offset));
    }
}

TEST(FileCopyTest, ASourceTooShortIsAReadFailureAndAFullDiskAWriteFailure) {
    TempDir dir;
    write_text(dir.file("source"), "0123456789");
    File from;
    ASSERT_TRUE(from.open(dir.file("source"), File::Mode::read));
    {
        File to;
        ASSERT_TRUE(to.open(dir.file("copy"), File::Mode::create));
        // From offset 4 only 6 of the 20 bytes asked for exist. Reaching the end of a file sets no
        // errno by itself, so the copy has to supply EIO.
        EXPECT_EQ(platform::copy_file_bytes(from, 4, 20, to), platform::CopyFailure::read);
        EXPECT_EQ(errno, EIO);
    }
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    File full;
    ASSERT_TRUE(full.open("/dev/full", File::Mode::create));
    // Ten bytes would fit in a stream buffer, yet the failure must come from the copy itself and
    // not wait for a later sync or close.
    EXPECT_EQ(platform::copy_file_bytes(from, 0, 10, full), platform::CopyFailure::write);
    EXPECT_EQ(errno, ENOSPC);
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
    // The access time is left alone, and the modification time goes to a whole second more than 4
    // seconds later: 100.7 becomes 105. The size stays 5, so only the time can tell the stamps
    // apart.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    auto after = platform::file_stamp(path);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->unchanged_since(*before));

    ::chmod(path.c_str(), 0444);
    // Root can still write a file of mode 0444, so the flag must follow the permission bits to
    // give the same answer for every user.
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
