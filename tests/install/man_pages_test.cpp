// The manual pages in the source tree: man(7) that groff reads without a
// warning, and DOS paths that come out as written (an unescaped backslash
// would silently be taken as an escape).
#include <gtest/gtest.h>

#include <string>

#include "install/installed_tree.h"

namespace {

const std::string kManDir = std::string(NETLOUPE_SOURCE_DIR) + "/man/";
const std::string kGroff = "/usr/bin/groff";

}  // namespace

TEST(ManualPages, GroffReadsThemWithoutWarnings) {
    for (const char* page : {"netloupe.1", "nlconf.1"}) {
        const installed::CommandRun lint = installed::run({kGroff, "-ww", "-z", "-man", kManDir + page});
        EXPECT_EQ(lint.status, 0) << page << ": " << lint.err;
        EXPECT_EQ(lint.err, "") << page;
    }
}

TEST(ManualPages, ExamplesShowTheirBackslashesAndQuotes) {
    struct Case {
        const char* page;
        const char* line;
    };
    const Case cases[] = {
        {"netloupe.1", "export VBBS='C:\\VBBS'"},
        {"netloupe.1", "netloupe 'C:\\VBBS\\NET\\CIRCUIT\\P0000012.345'"},
        {"netloupe.1", "netloupe 'C:\\WORK\\DEMO.PKT'"},
        {"netloupe.1", "netloupe --list --json P0000012.345 > messages.json"},
        {"nlconf.1", "nlconf --buffer-lines 400"},
    };
    for (const Case& c : cases) {
        const installed::CommandRun page =
            installed::run({kGroff, "-man", "-Tascii", "-P-cbou", kManDir + c.page},
                           installed::environment_with({"MANWIDTH=80"}));
        ASSERT_EQ(page.status, 0) << c.page << ": " << page.err;
        EXPECT_NE(page.out.find(c.line), std::string::npos) << c.page << " lacks: " << c.line << "\n" << page.out;
    }
}

// Every key the viewer acts on has its entry under VIEWER KEYS, as the page
// names it at the start of an entry.
TEST(ManualPages, ViewerKeysNameEveryKeyOfTheViewer) {
    const installed::CommandRun page =
        installed::run({kGroff, "-man", "-Tascii", "-P-cbou", kManDir + "netloupe.1"},
                       installed::environment_with({"MANWIDTH=80"}));
    ASSERT_EQ(page.status, 0) << page.err;
    const std::size_t begin = page.out.find("\nVIEWER KEYS\n");
    const std::size_t end = page.out.find("\n   Search\n", begin);
    ASSERT_NE(begin, std::string::npos) << page.out;
    ASSERT_NE(end, std::string::npos) << page.out;
    const std::string section = page.out.substr(begin, end - begin);
    const char* const keys[] = {
        "Enter, Right", "Left", "Ctrl-Right, Ctrl-Left", "Home, End", "Down, Up", "Page Down, Page Up",
        "Del", "G, g", "L, l", "S", "s", "/", "n, N", "X, x", "Ctrl-L", "?", "Esc",
    };
    for (const char* key : keys) {
        const std::string entry = std::string("\n       ") + key;
        const std::size_t at = section.find(entry);
        const bool found = at != std::string::npos &&
                           (section[at + entry.size()] == ' ' || section[at + entry.size()] == '\n');
        EXPECT_TRUE(found) << "no entry for the key " << key << " in:\n" << section;
    }
}
