#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/rename_over.h"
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
