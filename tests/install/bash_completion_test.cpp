// The installed bash completion, sourced by bash as bash-completion does:
// the options from the program's help, NETWORKID= with the host's network
// numbers, packet files and the entries of ARCHIVE:ENTRY.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/installed_tree.h"
#include "support/temp_dir.h"
#include "support/vterm_terminal.h"

namespace fs = std::filesystem;

namespace {

using installed::CommandRun;
using installed::InstalledTree;

// Each line given is completed as typed with the cursor at its end; one
// line of output per line given: the replies in order, each in brackets.
const char* const kCompleteLines = R"(
source "$1"; shift
complete -p netloupe >/dev/null || echo "not registered"
for line in "$@"; do
    COMP_LINE=$line COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    [[ $line == *' ' ]] && COMP_WORDS+=("") && COMP_CWORD=${#COMP_WORDS[@]}-1
    COMPREPLY=()
    _netloupe netloupe
    printf '[%s]' "${COMPREPLY[@]}"; echo
done
)";

TEST(BashCompletion, CompletesOptionsNetworksPacketsAndArchiveEntries) {
    InstalledTree tree;
    const fs::path completion = tree.prefix() / NETLOUPE_INSTALL_DATADIR / "bash-completion" / "completions" / "netloupe";
    ASSERT_TRUE(fs::exists(completion));

    TempDir host;
    ASSERT_EQ(installed::run({e2e::built_program("make_demo_tree"), host.file("demo")}).status, 0);
    const fs::path drive_c = host.path() / "demo" / "C";
    const std::string archive = "VBBS/NET/CIRCUIT/Z0000001.001";
    ASSERT_TRUE(fs::exists(drive_c / archive));

    struct Case {
        std::string line;
        std::string replies;
    };
    const Case cases[] = {
        {"netloupe --li", "[--list]"},
        {"netloupe --dry", "[--dry-run]"},
        {"netloupe --list --js", "[--json]"},
        {"netloupe --net", "[--networks]"},
        {"netloupe NETWORKID=", "[1][2][3]"},         // bash puts them after the '='
        {"netloupe --list networkid=2", "[2]"},
        {"netloupe --delete-matching ti", "[title=]"},
        {"netloupe --show ", "[]"},                    // a message number: nothing to offer
        {"netloupe WORK/DE", "[WORK/DEMO.PKT]"},
        {"netloupe --list " + archive + ":", "[A0000001.001][B0000001.001]"},   // after the ':'
        {"netloupe --list " + archive + ":B", "[B0000001.001]"},
    };
    std::vector<std::string> argv = {"/bin/bash", "--norc", "-c", kCompleteLines, "bash", completion.string()};
    std::string expected;
    for (const Case& c : cases) {
        argv.push_back(c.line);
        expected += c.replies + "\n";
    }
    const std::string bin = (tree.prefix() / NETLOUPE_INSTALL_BINDIR).string();
    const CommandRun run = installed::run(
        argv,
        installed::environment_with({"PATH=" + bin + ":/usr/bin:/bin", "VBBS=C:\\VBBS",
                                     "NETLOUPE_DRIVE_C=" + drive_c.string()}),
        drive_c.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << run.err;
    EXPECT_EQ(run.err, "");
}

}  // namespace
