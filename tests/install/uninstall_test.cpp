// The uninstall target removes what the last real `cmake --install` put in
// place, whatever cpack and staged installs (DESTDIR) did since, and the
// folders that install made, but nothing that was there before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/installed_tree.h"

namespace fs = std::filesystem;

namespace {

using installed::CommandRun;

// Every entry below `root`, folders included (with a trailing slash), sorted.
std::vector<std::string> entries_below(const fs::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(entry.path().lexically_relative(root).string() + (entry.is_directory() ? "/" : ""));
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

TEST(Uninstall, RemovesWhatTheLastInstallPutInPlaceAndTheFoldersItMade) {
    TempDir scratch;
    const fs::path prefix = scratch.path() / "prefix";
    const std::string record = scratch.file("record.txt");
    // Some of the install's folders are there already, with a file of someone else's.
    fs::create_directories(prefix / NETLOUPE_INSTALL_BINDIR);
    fs::create_directories(prefix / NETLOUPE_INSTALL_MANDIR);
    write_text((prefix / NETLOUPE_INSTALL_BINDIR / "other").string(), "not ours");
    const std::vector<std::string> before = entries_below(prefix);

    // The install under test keeps its record apart from the build's own.
    const std::string build_record = std::string(NETLOUPE_BUILD_DIR) + "/install_record.txt";
    const std::string build_record_before = fs::exists(build_record) ? read_text(build_record) : "(none)";
    const auto env = installed::environment_with({"NETLOUPE_INSTALL_RECORD=" + record, "DESTDIR="});
    for (int round = 0; round < 2; ++round) {   // a second install over the first changes nothing
        const CommandRun install = installed::run({CMAKE_COMMAND_PATH, "--install", NETLOUPE_BUILD_DIR, "--prefix",
                                                   prefix.string()}, env);
        ASSERT_EQ(install.status, 0) << install.out << install.err;
    }
    EXPECT_EQ(installed::files_below(prefix).size(), installed::expected_files().size() + 1);

    // What comes after it and must not change what is removed: a package and
    // a staged install of the same build.
    TempDir packages;
    const CommandRun packed = installed::run({CPACK_COMMAND_PATH, "-G", "DEB", "--config",
                                              std::string(NETLOUPE_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                                              packages.path().string()}, env);
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    { installed::InstalledTree staged; }

    const CommandRun uninstall =
        installed::run({CMAKE_COMMAND_PATH, "--build", NETLOUPE_BUILD_DIR, "--target", "uninstall"}, env);
    ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
    EXPECT_EQ(entries_below(prefix), before) << uninstall.out;
    EXPECT_FALSE(fs::exists(record));
    const CommandRun again =
        installed::run({CMAKE_COMMAND_PATH, "--build", NETLOUPE_BUILD_DIR, "--target", "uninstall"}, env);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("Nothing to uninstall"), std::string::npos) << again.out;

    EXPECT_EQ(fs::exists(build_record) ? read_text(build_record) : "(none)", build_record_before);
}

// A prefix the install made itself goes too, once empty.
TEST(Uninstall, RemovesAPrefixTheInstallMade) {
    TempDir scratch;
    const fs::path prefix = scratch.path() / "new" / "prefix";
    const auto env = installed::environment_with({"NETLOUPE_INSTALL_RECORD=" + scratch.file("record.txt"), "DESTDIR="});
    const CommandRun install =
        installed::run({CMAKE_COMMAND_PATH, "--install", NETLOUPE_BUILD_DIR, "--prefix", prefix.string()}, env);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const CommandRun uninstall = installed::run(
        {CMAKE_COMMAND_PATH, "-P", std::string(NETLOUPE_SOURCE_DIR) + "/cmake/uninstall.cmake"}, env);
    ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
    EXPECT_EQ(entries_below(scratch.path()), std::vector<std::string>{}) << uninstall.out;
}
