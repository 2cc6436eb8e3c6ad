// `cpack -G DEB` makes a Debian package of the same files `cmake --install`
// installs, with the runtime dependencies of the libraries the programs link.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "build_info.h"
#include "install/installed_tree.h"

namespace fs = std::filesystem;

namespace {

using installed::CommandRun;

// The files (not directories) of `dpkg-deb -c` output, without the "./".
std::vector<std::string> package_files(const std::string& listing) {
    std::vector<std::string> files;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        // The first character of a line is the file type, 'd' for a directory.
        if (line.empty() || line[0] == 'd') continue;
        // The path is what follows the last space, so names must not contain spaces: a line ending
        // in " ./usr/bin/netloupe" gives "usr/bin/netloupe".
        std::string path = line.substr(line.rfind(' ') + 1);
        if (path.rfind("./", 0) == 0) path.erase(0, 2);
        files.push_back(path);
    }
    // The listing comes in archive order, while the list it is compared with is sorted.
    std::sort(files.begin(), files.end());
    return files;
}

std::string field(const std::string& deb, const char* name) {
    // Asked for a single field, dpkg-deb prints the value without its name, and a newline, which
    // the expected values below include.
    const CommandRun run = installed::run({"/usr/bin/dpkg-deb", "-f", deb, name});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

}  // namespace

TEST(DebianPackage, HoldsTheInstalledFilesAndNamesTheLibrariesItNeeds) {
    TempDir out;
    const CommandRun packed = installed::run({CPACK_COMMAND_PATH, "-G", "DEB", "--config",
                                              std::string(NETLOUPE_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                                              out.path().string()});
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    std::string deb;
    // The package's file name is left to CPack, so it is found by its extension, at the top level
    // of the folder only.
    for (const auto& entry : fs::directory_iterator(out.path()))
        if (entry.path().extension() == ".deb") deb = entry.path().string();
    ASSERT_FALSE(deb.empty()) << packed.out;

    const CommandRun listing = installed::run({"/usr/bin/dpkg-deb", "-c", deb});
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::vector<std::string> expected;
    // The same prefix on each entry keeps the sorted order. Comparing whole lists makes an extra
    // file fail as well as a missing one.
    for (const std::string& file : installed::expected_files()) expected.push_back("usr/" + file);
    EXPECT_EQ(package_files(listing.out), expected) << listing.out;

    EXPECT_EQ(field(deb, "Package"), "netloupe\n");
    EXPECT_EQ(field(deb, "Version"), std::string(build_info::kVersion) + "\n");
    const std::string depends = field(deb, "Depends");
    // Package names can end in a library version and be followed by a version condition, so a part
    // is searched for: "libtinfo" also matches "libtinfo6".
    for (const char* library : {"libc6", "libzip", "libtinfo"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in: " << depends;

    // What it unpacks runs.
    TempDir unpacked;
    // -x only unpacks the files: it needs no root rights, runs no package scripts and leaves the
    // system's package database alone.
    ASSERT_EQ(installed::run({"/usr/bin/dpkg-deb", "-x", deb, unpacked.path().string()}).status, 0);
    const CommandRun version = installed::run({(unpacked.path() / "usr" / NETLOUPE_INSTALL_BINDIR / "netloupe").string(),
                                               "--version"});
    EXPECT_EQ(version.out, std::string("netloupe ") + build_info::kVersion + "\n") << version.err;
}
