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
