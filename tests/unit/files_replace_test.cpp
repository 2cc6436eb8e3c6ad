/*
 * Checks when platform::can_replace allows a file to be replaced, and how platform::replace_file
 * puts one file in the place of another. Within one file system that is a rename; across two, a
 * copy is made beside the target, synced and renamed over it, and the source is removed. The tests
 * judge this by what is left on the disk and by the syncs counted between a snapshot taken before
 * the call and one after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/files/disk_sync.h"
#include "platform/files/files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Counts direct entries only, names with a leading dot included, so a forgotten temporary file
// raises the number.
int entries_in(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

// Gives 0 when stat fails, so two paths that both fail compare as one device.
dev_t device_of(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// The syncs asked for since `before`.
platform::SyncCounts syncs_since(const platform::SyncCounts& before) {
    // Earlier work in the same process may have raised the counters, so only differences mean
    // anything.
    const platform::SyncCounts now = platform::sync_counts();
    return {now.files - before.files, now.directories - before.directories};
}

}  // namespace

TEST(CanReplaceTest, WritableFileInWritableDirectory) {
    TempDir dir;
    write_text(dir.file("p"), "x");
    EXPECT_TRUE(platform::can_replace(dir.file("P")));
    EXPECT_FALSE(platform::can_replace(dir.file("missing")));
}

TEST(CanReplaceTest, ReadOnlyFileIsRefusedEvenForRoot) {
    TempDir dir;
    write_text(dir.file("p"), "x");
    ::chmod(dir.file("p").c_str(), 0444);
    // A rename asks for write permission on the directory, not on the file replaced, so the system
    // itself would let this one go. The refusal has to come from the file's own mode.
    EXPECT_FALSE(platform::can_replace(dir.file("p")));
}

TEST(CanReplaceTest, DirectoryWithoutWritePermission) {
    TempDir dir;
    write_text(dir.file("p"), "x");
    ::chmod(dir.path().c_str(), 0555);
    if (::geteuid() != 0) {
        EXPECT_FALSE(platform::can_replace(dir.file("p")));
        return;
    }
    // Root may write any directory: ask as an ordinary user instead.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it. Leaving
        // through _exit keeps the child from running the parent's test cleanup, such as removing
        // the directory.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(platform::can_replace(dir.file("p")) ? 1 : 0);
    }
    int status = 0;
    // The parent waits here so that the directory still exists while the child asks about it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaceable, 2: could not become an ordinary user";
}

TEST(ReplaceFileTest, SameFileSystemRenamesOverTheTarget) {
    TempDir dir;
    fs::create_directory(dir.path() / "sub");
    write_text(dir.file("NEW"), "new content");
    write_text(dir.file("sub/old"), "old");
    // The target is named with a backslash and in capitals, and must still resolve to sub/old.
    ASSERT_TRUE(platform::replace_file(dir.file("NEW"), dir.file("SUB\\OLD")));
    EXPECT_EQ(read_text(dir.file("sub/old")), "new content");
    EXPECT_FALSE(fs::exists(dir.file("NEW")));
}

// A rename is durable only once the directories it changed are synced: the
// target's, and the source's when that is another one.
TEST(ReplaceFileTest, SyncsTheDirectoriesOfTheRename) {
    struct Case {
        const char* what;
        const char* from;
        std::int64_t directory_syncs;
    };
    const Case cases[] = {
        {"within one directory", "sub/NEW", 1},
        {"from another directory", "NEW", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir.path() / "sub");
        write_text(dir.file(c.from), "new");
        write_text(dir.file("sub/old"), "old");
        // Taken after the files are set up, so that only syncs made by replace_file are counted.
        const platform::SyncCounts before = platform::sync_counts();
        ASSERT_TRUE(platform::replace_file(dir.file(c.from), dir.file("sub/old")));
        const platform::SyncCounts made = syncs_since(before);
        EXPECT_EQ(made.directories, c.directory_syncs);
        EXPECT_EQ(made.files, 0) << "a rename moves no data";
    }
}

TEST(ReplaceFileTest, FailureLeavesTheTargetAlone) {
    TempDir dir;
    write_text(dir.file("old"), "old");
    errno = 0;
    // The missing source must be noticed before the target is touched.
    EXPECT_FALSE(platform::replace_file(dir.file("missing"), dir.file("old")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(read_text(dir.file("old")), "old");
}

TEST(ReplaceFileTest, AcrossFileSystemsCopiesAtomicallyBesideTheTarget) {
    TempDir work;
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    TempDir other("/dev/shm");
    // Only differing devices make rename fail with EXDEV and so force the copy; on a single one
    // this test would merely repeat the plain rename.
    if (device_of(work.path()) == device_of(other.path()))
        GTEST_SKIP() << "/dev/shm and the temp directory are one file system";

    Bytes content(100000);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
    write_bytes(other.file("NETLOUPE.TMP"), content);
    ::chmod(other.file("NETLOUPE.TMP").c_str(), 0640);
    write_text(work.file("packet"), "old");

    const platform::SyncCounts before = platform::sync_counts();
    ASSERT_TRUE(platform::replace_file(other.file("NETLOUPE.TMP"), work.file("packet")));
    const platform::SyncCounts made = syncs_since(before);
    EXPECT_EQ(made.files, 1) << "the copy is synced before it is renamed over the target";
    EXPECT_EQ(made.directories, 2) << "the target's directory after the rename, the source's after the removal";
    EXPECT_EQ(read_bytes(work.file("packet")), content);
    EXPECT_FALSE(fs::exists(other.file("NETLOUPE.TMP")));
    EXPECT_EQ(entries_in(work.path()), 1);   // no temporary file left beside it
    struct stat st;
    ASSERT_EQ(::stat(work.file("packet").c_str(), &st), 0);
    // A rename keeps the mode by itself, but a copy is a new file that has to be given the
    // source's 0640. The mask drops the file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
