// Whole-content writes: a new file, an append, an overwrite, each leaving the
// file as it was when the write fails.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/files/disk_sync.h"
#include "platform/files/file_writes.h"
#include "support/file_size_limit.h"
#include "support/non_regular_files.h"
#include "support/temp_dir.h"

namespace {

using platform::WriteOutcome;

// The structure starts zeroed, so a failed stat gives 0, which matches no mode expected here.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Tells a file rewritten in place from a new one under the same name: only the second has another
// inode.
ino_t inode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

// Each test gets its own empty directory, so expect_only can list everything a write left there.
class FileWrites : public ::testing::Test {
protected:
    // Only `names` are in the directory: no temporary file was left behind.
    void expect_only(std::vector<std::string> names) {
        std::vector<std::string> present;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            present.push_back(entry.path().filename());
        // Directory order is unspecified, so both lists are sorted before they are compared.
        std::sort(present.begin(), present.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(present, names);
    }

    TempDir dir;
    // Far above the 100-byte limit the failure tests set, so writing it cannot succeed there.
    const std::string big = std::string(5000, 'x');
};

TEST_F(FileWrites, NewFileIsCreatedButNeverReplacesOne) {
    EXPECT_EQ(platform::write_new_file(dir.file("NEW.TXT"), "one\r\n"), WriteOutcome::written);
    EXPECT_EQ(read_text(dir.file("NEW.TXT")), "one\r\n");

    // An existing file counts as a failure to open, and its content stays.
    EXPECT_EQ(platform::write_new_file(dir.file("NEW.TXT"), "two"), WriteOutcome::cannot_open);
    EXPECT_EQ(read_text(dir.file("NEW.TXT")), "one\r\n");
    EXPECT_EQ(platform::write_new_file(dir.file("MISSING/NEW.TXT"), "two"), WriteOutcome::cannot_open);

    // In force until the test ends; what follows the failing write only lists the directory.
    const ScopedFileSizeLimit limit(100);
    EXPECT_EQ(platform::write_new_file(dir.file("FULL.TXT"), big), WriteOutcome::write_failed);
    // FULL.TXT must be gone too: a new file that could not be written whole is removed.
    expect_only({"NEW.TXT"});
}

TEST_F(FileWrites, AppendAddsAtTheEndOrCutsBack) {
    write_text(dir.file("LOG.TXT"), "old\r\n");
    EXPECT_EQ(platform::append_to_file(dir.file("LOG.TXT"), "new\r\n"), WriteOutcome::written);
    EXPECT_EQ(read_text(dir.file("LOG.TXT")), "old\r\nnew\r\n");

    // Append needs an existing file and does not create one.
    EXPECT_EQ(platform::append_to_file(dir.file("NONE.TXT"), "x"), WriteOutcome::cannot_open);
    {
        // LOG.TXT holds 10 bytes, so up to 90 of the 5000 could still be added before the limit
        // stops the write. The file must be cut back to those 10.
        const ScopedFileSizeLimit limit(100);
        EXPECT_EQ(platform::append_to_file(dir.file("LOG.TXT"), big), WriteOutcome::write_failed);
    }
    EXPECT_EQ(read_text(dir.file("LOG.TXT")), "old\r\nnew\r\n");
    expect_only({"LOG.TXT"});
}

TEST_F(FileWrites, OverwriteReplacesTheWholeFileKeepingItsPermissions) {
    const std::string path = dir.file("OUT.TXT");
    write_text(path, "a much longer old content\r\n");
    ::chmod(path.c_str(), 0640);
    // Taken before the overwrite, to compare with the inode afterwards.
    const ino_t old_inode = inode_of(path);
    const platform::SyncCounts before = platform::sync_counts();

    EXPECT_EQ(platform::overwrite_file(path, "new"), WriteOutcome::written);
    // The new file is on the disk before the rename, and the rename after it.
    EXPECT_GE(platform::sync_counts().files, before.files + 1);
    // At least one more, not exactly one: further syncs would do no harm.
    EXPECT_GE(platform::sync_counts().directories, before.directories + 1);
    EXPECT_EQ(read_text(path), "new");
    EXPECT_EQ(mode_of(path), 0640u);
    // The old and new files exist side by side until the rename, so they cannot share an inode
    // number.
    EXPECT_NE(inode_of(path), old_inode);   // a new file took its place
    expect_only({"OUT.TXT"});
}

TEST_F(FileWrites, FailedOverwriteLeavesTheOldFileWhole) {
    const std::string path = dir.file("OUT.TXT");
    write_text(path, "old content\r\n");
    {
        // The scope ends before the checks, so the limit covers the overwrite alone.
        const ScopedFileSizeLimit limit(100);
        EXPECT_EQ(platform::overwrite_file(path, big), WriteOutcome::write_failed);
    }
    EXPECT_EQ(read_text(path), "old content\r\n");
    expect_only({"OUT.TXT"});
    // Overwriting, like appending, needs a file that is already there.
    EXPECT_EQ(platform::overwrite_file(dir.file("NONE.TXT"), "x"), WriteOutcome::cannot_open);
}

// Through a link the file it points to is replaced, and the link stays.
TEST_F(FileWrites, OverwriteThroughALinkReplacesItsTarget) {
    std::filesystem::create_directory(dir.path() / "real");
    const std::string target = dir.file("real/TARGET.TXT");
    write_text(target, "old");
    std::filesystem::create_symlink(target, dir.path() / "LINK.TXT");

    // rename does not follow links: used on the link's own name it would replace the link and
    // leave the target old. The path must therefore be resolved first.
    EXPECT_EQ(platform::overwrite_file(dir.file("LINK.TXT"), "new"), WriteOutcome::written);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "LINK.TXT"));
    EXPECT_EQ(read_text(target), "new");
}

// A device is written in place, never replaced by a plain file.
TEST_F(FileWrites, DevicesAreWrittenInPlace) {
    EXPECT_EQ(platform::overwrite_file("/dev/null", "x"), WriteOutcome::written);
    // The failure has to reach the caller for both ways of writing, even though the device opens
    // without trouble.
    EXPECT_EQ(platform::overwrite_file("/dev/full", "x"), WriteOutcome::write_failed);
    EXPECT_EQ(platform::append_to_file("/dev/full", "x"), WriteOutcome::write_failed);
    // Looked at after the failed writes: a plain file put in the device's place would no longer be
    // a character device.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// The extract names its file itself: a FIFO nobody reads fails at once
// instead of keeping the viewer waiting, where Esc cannot end the wait.
TEST_F(FileWrites, AFifoWithoutAReaderFailsAtOnce) {
    const std::string fifo = dir.file("PIPE");
    ASSERT_TRUE(make_special_file(fifo, SpecialFile::fifo));
    const CheckOutcome outcome = ends_within(10, [&] {
        errno = 0;
        const bool appended = platform::append_to_file(fifo, "x") == WriteOutcome::cannot_open && errno == ENXIO;
        const bool overwritten = platform::overwrite_file(fifo, "x") == WriteOutcome::cannot_open;
        return platform::opens_for_update(fifo) && appended && overwritten;
    });
    EXPECT_EQ(outcome, CheckOutcome::held);
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo) << "left as it was";
}

TEST_F(FileWrites, UpdateTestNeedsReadAndWrite) {
    write_text(dir.file("F.TXT"), "x");
    EXPECT_TRUE(platform::opens_for_update(dir.file("F.TXT")));
    EXPECT_TRUE(platform::opens_for_update(dir.file("f.txt")));   // found without regard to case
    EXPECT_FALSE(platform::opens_for_update(dir.file("NONE.TXT")));
    // A directory can be opened for reading but not for writing, so it fails the test.
    EXPECT_FALSE(platform::opens_for_update(dir.path().string()));   // a directory
}

}  // namespace
