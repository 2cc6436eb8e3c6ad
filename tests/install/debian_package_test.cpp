// `cpack -G DEB` makes a Debian package of the same files `cmake --install`
// installs, with the runtime dependencies of the libraries the programs link.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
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

// `cpack -G DEB` of the build into `out`; the package's path, empty when
// none was made.
std::string make_package(const TempDir& out) {
    const CommandRun packed = installed::run({CPACK_COMMAND_PATH, "-G", "DEB", "--config",
                                              std::string(NETLOUPE_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                                              out.path().string()});
    EXPECT_EQ(packed.status, 0) << packed.out << packed.err;
    for (const auto& entry : fs::directory_iterator(out.path()))
        if (entry.path().extension() == ".deb") return entry.path().string();
    ADD_FAILURE() << "no package made: " << packed.out;
    return {};
}

// The lines of a tool's output that start with one of `marks`.
std::string lines_starting(const std::string& text, std::initializer_list<const char*> marks) {
    std::istringstream lines(text);
    std::string line, found;
    while (std::getline(lines, line))
        for (const char* mark : marks)
            if (line.rfind(mark, 0) == 0) found += line + "\n";
    return found;
}

}  // namespace

TEST(DebianPackage, HoldsTheInstalledFilesAndNamesTheLibrariesItNeeds) {
    TempDir out;
    const std::string deb = make_package(out);
    ASSERT_FALSE(deb.empty());

    const CommandRun listing = installed::run({"/usr/bin/dpkg-deb", "-c", deb});
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::vector<std::string> expected;
    for (const std::string& file : installed::expected_files()) expected.push_back("usr/" + file);
    EXPECT_EQ(package_files(listing.out), expected) << listing.out;

    EXPECT_EQ(field(deb, "Package"), "netloupe\n");
    EXPECT_EQ(field(deb, "Maintainer"), std::string(NETLOUPE_MAINTAINER) + "\n");
    EXPECT_EQ(field(deb, "Version"), std::string(build_info::kVersion) + "\n");
    const std::string depends = field(deb, "Depends");
    for (const char* library : {"libc6", "libzip", "libtinfo"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in: " << depends;

    // What it unpacks runs.
    TempDir unpacked;
    ASSERT_EQ(installed::run({"/usr/bin/dpkg-deb", "-x", deb, unpacked.path().string()}).status, 0);
    const CommandRun version = installed::run({(unpacked.path() / "usr" / NETLOUPE_INSTALL_BINDIR / "netloupe").string(),
                                               "--version"});
    EXPECT_EQ(version.out, std::string("netloupe ") + build_info::kVersion + "\n") << version.err;

    // The manual pages are the source's, compressed; the changelog's first
    // entry is of this version.
    const fs::path man = unpacked.path() / "usr" / NETLOUPE_INSTALL_MANDIR / "man1";
    for (const char* page : {"netloupe.1", "nlconf.1"}) {
        const CommandRun unzipped = installed::run({"/bin/gzip", "-dc", (man / (std::string(page) + ".gz")).string()});
        EXPECT_EQ(unzipped.out, read_text(std::string(NETLOUPE_SOURCE_DIR) + "/man/" + page)) << page;
    }
    const CommandRun changelog = installed::run(
        {"/bin/gzip", "-dc", (unpacked.path() / "usr" / NETLOUPE_INSTALL_DOCDIR / "changelog.gz").string()});
    EXPECT_EQ(changelog.out.rfind(std::string("netloupe (") + build_info::kVersion + ") ", 0), 0u) << changelog.out;
}

// Debian's own check of a package: no error and no warning, also among the
// pedantic ones (information tags are allowed).
TEST(DebianPackage, LintianFindsNoErrorOrWarning) {
    const std::string lintian = "/usr/bin/lintian";
    if (!fs::exists(lintian)) GTEST_SKIP() << "lintian is not installed (scripts/install-deps.sh installs it)";
    TempDir out;
    const std::string deb = make_package(out);
    ASSERT_FALSE(deb.empty());
    const CommandRun checked = installed::run({lintian, "--pedantic", "--no-cfg", deb});
    EXPECT_EQ(lines_starting(checked.out + checked.err, {"E:", "W:", "P:"}), "") << checked.out << checked.err;
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}
