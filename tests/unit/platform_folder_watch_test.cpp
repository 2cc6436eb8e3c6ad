// The folder watch on its own: inotify on a local folder, a look where a
// folder cannot be watched, and nothing at all when following is off.
#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>

#include "platform/files/folder_watch.h"
#include "platform/system/system.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Waits for what the watch itself says to wait on: its descriptor or its
// next look.
void wait_on(const platform::FolderWatch& watch) {
    const platform::WakeSource source = watch.wake_source();
    pollfd fd{source.descriptor, POLLIN, 0};
    poll(&fd, 1, source.ms_left(platform::monotonic_ms()));
}

// Takes the changes until one is reported, waiting on the watch between.
bool change_reported(platform::FolderWatch& watch) {
    for (int i = 0; i < 3; ++i) {
        if (watch.take_changes()) return true;
        wait_on(watch);
    }
    return false;
}

TEST(FolderWatchTest, EachKindOfChangeIsReportedOnceWatchedOrLookedAt) {
    for (const platform::WatchMode mode : {platform::WatchMode::automatic, platform::WatchMode::look}) {
        TempDir dir;
        const std::string file = dir.file("P0000001.001");
        platform::FolderWatch watch({dir.path().string()}, mode);
        EXPECT_EQ(watch.looking(), mode == platform::WatchMode::look);
        EXPECT_FALSE(watch.take_changes());
        const std::function<void()> changes[] = {
            [&] { write_text(file, "new"); },                 // arrives
            [&] { write_text(file, "grown longer"); },        // grows
            [&] { write_text(file, "short"); },               // shrinks
            [&] { fs::rename(file, dir.file("Q0000001.001")); },   // renamed
            [&] { fs::remove(dir.file("Q0000001.001")); },    // leaves
        };
        for (const auto& change : changes) {
            change();
            EXPECT_TRUE(change_reported(watch));
            EXPECT_FALSE(watch.take_changes());   // all taken at once
        }
    }
}

TEST(FolderWatchTest, AMissingFolderIsLookedAtAndSeenWhenItComes) {
    TempDir dir;
    const std::string folder = dir.file("PKTS");
    platform::FolderWatch watch({folder, dir.path().string()}, platform::WatchMode::automatic);
    EXPECT_TRUE(watch.looking());
    const platform::WakeSource source = watch.wake_source();
    EXPECT_GE(source.descriptor, 0);   // the folder that is there is watched
    EXPECT_GE(source.at_ms, 0);
    fs::create_directory(folder);
    EXPECT_TRUE(change_reported(watch));   // the parent's watch sees the folder come
    write_text(folder + "/P0000001.001", "x");
    EXPECT_TRUE(change_reported(watch));   // the look sees the file in it
}

TEST(FolderWatchTest, AWatchedFolderThatGoesIsLookedAtFromThen) {
    TempDir dir;
    const std::string folder = dir.file("PKTS");
    fs::create_directory(folder);
    platform::FolderWatch watch({folder}, platform::WatchMode::automatic);
    EXPECT_FALSE(watch.looking());
    fs::remove(folder);
    EXPECT_TRUE(change_reported(watch));
    EXPECT_TRUE(watch.looking());
    fs::create_directory(folder);
    write_text(folder + "/P0000001.001", "x");
    EXPECT_TRUE(change_reported(watch));
}

TEST(FolderWatchTest, OffWaitsOnNothingAndReportsNothing) {
    TempDir dir;
    platform::FolderWatch watch({dir.path().string()}, platform::WatchMode::off);
    EXPECT_TRUE(watch.wake_source().empty());
    write_text(dir.file("P0000001.001"), "x");
    EXPECT_FALSE(watch.take_changes());
}

}  // namespace
