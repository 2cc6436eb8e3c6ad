#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/files/new_file.h"
#include "platform/files/rename_over.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::uint64_t free_blocks(const fs::path& dir) {
    struct statvfs st;
    return ::statvfs(dir.c_str(), &st) == 0 ? st.f_bfree : 0;
}

// Whether one of this process's descriptors still refers to the inode.
bool holds_inode(ino_t inode) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat st;
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_ino == inode) return true;
    }
    return false;
}

}  // namespace

// The old file is freed by a process of its own: its space must come back
// (nothing may keep it), and that process must not stay on as a child to reap.
TEST(RenameOverTest, ReplacedFileIsFreedWithoutAChildLeftBehind) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    TempDir dir("/dev/shm");   // tmpfs counts its blocks at once
    write_bytes(dir.file("old"), Bytes(8 << 20, 'o'));
    write_text(dir.file("new"), "new");
    struct stat old_st;
    ASSERT_EQ(::stat(dir.file("old").c_str(), &old_st), 0);
    const std::uint64_t with_old = free_blocks(dir.path());

    ASSERT_TRUE(platform::rename_over(dir.file("new"), dir.file("old")));
    EXPECT_EQ(read_text(dir.file("old")), "new");
    EXPECT_FALSE(fs::exists(dir.file("new")));
    EXPECT_FALSE(holds_inode(old_st.st_ino));
    EXPECT_LE(::waitpid(-1, nullptr, WNOHANG), 0) << "a child was left to reap";

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (free_blocks(dir.path()) < with_old + 1000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(free_blocks(dir.path()), with_old + 1000) << "the replaced file was never freed";
}

TEST(RenameOverTest, NothingToReplaceAndFailure) {
    TempDir dir;
    write_text(dir.file("a"), "a");
    ASSERT_TRUE(platform::rename_over(dir.file("a"), dir.file("b"))) << "a plain rename when nothing is there";
    EXPECT_EQ(read_text(dir.file("b")), "a");

    errno = 0;
    EXPECT_FALSE(platform::rename_over(dir.file("missing"), dir.file("b")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(read_text(dir.file("b")), "a");
}

// A copy left complete under a private name (its program killed between
// naming it and the rename) goes with the next replacement of the same file
// once it is a minute old; a fresh one may be another program's on its way,
// and names of other forms are no copies of ours.
TEST(NewFileTest, ReplacingRemovesOnlyStalePrivateCopiesOfTheSameFile) {
    TempDir dir;
    write_text(dir.file("Z.ZIP"), "old archive");
    const char* const stale[] = {"Z.ZIP.123456.tmp", "Z.ZIP.7.tmp"};
    const char* const kept[] = {"Z.ZIP.654321.tmp",   // fresh
                                "Z.ZIP.12a.tmp", "Z.ZIP..tmp", "Y.ZIP.123456.tmp", "Z.ZIP.123456.tmpx",
                                "Z.ZIP.123456"};
    for (const char* name : stale) write_text(dir.file(name), "left by a killed program");
    for (const char* name : kept) write_text(dir.file(name), "keep");
    const std::time_t old = std::time(nullptr) - 120;
    const utimbuf long_ago{old, old};
    for (const char* name : stale) ASSERT_EQ(::utime(dir.file(name).c_str(), &long_ago), 0);
    for (const char* name : {"Z.ZIP.12a.tmp", "Z.ZIP..tmp", "Y.ZIP.123456.tmp", "Z.ZIP.123456.tmpx", "Z.ZIP.123456"})
        ASSERT_EQ(::utime(dir.file(name).c_str(), &long_ago), 0);

    platform::NewFile copy;
    ASSERT_TRUE(copy.create_beside(dir.file("Z.ZIP")));
    ASSERT_TRUE(copy.file().write("new archive", 11));
    ASSERT_TRUE(copy.replace(dir.file("Z.ZIP")));

    EXPECT_EQ(read_text(dir.file("Z.ZIP")), "new archive");
    for (const char* name : stale) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(dir.file(name))) << name;
}
