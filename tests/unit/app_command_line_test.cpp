// The command line's options, and --help / --version of the built programs,
// which work without a terminal.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "build_info.h"
#include "support/zip_fixture.h"

namespace {

// Checks the parser in-process with a table of argument lists, then runs the built binaries and
// compares their status and output with what help_text() and kVersion give in this process. read()
// puts the program name at index 0, as in a real argv, so the tables hold just what a user types
// after it. run_tool() starts a program directly and catches its output, while shell_status() goes
// through the shell where a test needs redirections.
app::CommandLine read(std::vector<const char*> args) {
    args.insert(args.begin(), "netloupe");
    return app::read_command_line(static_cast<int>(args.size()), args.data());
}

int shell_status(const std::string& command) {
    const int status = std::system(command.c_str());
    // std::system() returns a wait status, not an exit code, so it must be decoded. A shell ended
    // by a signal gives -1, which no expected status equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CommandLine, OptionsAndTheArgument) {
    using app::Request;
    struct Case {
        const char* name;
        std::vector<const char*> args;
        Request request;
        // Empty optional means no argument was given, which differs from an argument that is an
        // empty string.
        std::optional<std::string> argument;
        std::string unknown;
    };
    // The expected values pin the order rules: a name does not stop the search for options, so
    // A.PKT --version yields both the version request and the argument, while after -- even --help
    // is a name.
    const Case cases[] = {
        {"nothing: the usage text", {}, Request::view, std::nullopt, ""},
        {"a packet", {"C:\\WORK\\DEMO.PKT"}, Request::view, "C:\\WORK\\DEMO.PKT", ""},
        {"network mode", {"NETWORKID=2"}, Request::view, "NETWORKID=2", ""},
        {"later arguments are not used", {"A.PKT", "B.PKT"}, Request::view, "A.PKT", ""},
        {"one dash is a name", {"-x"}, Request::view, "-x", ""},
        {"a lone dash is a name", {"-"}, Request::view, "-", ""},
        {"help", {"--help"}, Request::help, std::nullopt, ""},
        {"version", {"--version"}, Request::version, std::nullopt, ""},
        {"an option after the packet", {"A.PKT", "--version"}, Request::version, "A.PKT", ""},
        {"the first option decides", {"--version", "--help"}, Request::version, std::nullopt, ""},
        {"unknown option", {"--hlep"}, Request::unknown_option, std::nullopt, "--hlep"},
        {"unknown before a known one", {"--x", "--help"}, Request::unknown_option, std::nullopt, "--x"},
        {"prefix of an option", {"--vers"}, Request::unknown_option, std::nullopt, "--vers"},
        {"-- makes the next a name", {"--", "--help"}, Request::view, "--help", ""},
        {"-- then no argument", {"--"}, Request::view, std::nullopt, ""},
        {"options end at --", {"--", "A.PKT", "--version"}, Request::view, "A.PKT", ""},
        {"a second -- is a name", {"--", "--"}, Request::view, "--", ""},
    };
    for (const Case& c : cases) {
        const app::CommandLine line = read(c.args);
        EXPECT_EQ(line.request, c.request) << c.name;
        EXPECT_EQ(line.argument, c.argument) << c.name;
        EXPECT_EQ(line.unknown, c.unknown) << c.name;
    }
}

TEST(CommandLine, HelpNamesTheEnvironmentAndFitsTheTerminal) {
    const std::string help = app::help_text();
    // Searching backwards from position 0 can match only there, so this is a starts-with test.
    EXPECT_EQ(help.rfind("Usage: netloupe PACKET\n", 0), 0u) << help;
    for (const char* word : {"NETWORKID=x", "--version", "VBBS ", "NETLOUPE_DRIVE_x", "TERM ", "LANG ", "PATH ", "COLORTERM ",
                             "NETLOUPE_PALETTE ", "NO_COLOR ", "NETLOUPE_MOUSE ", "TZ "})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    std::size_t start = 0;
    // Ends only when the last line break is the last character; an unfinished last line makes
    // find() return npos, and the assertion stops before that value is used as a length.
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the text ends with a line break";
        // The length leaves out the line break and counts bytes, so a character of several bytes
        // counts more than once.
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        start = end + 1;
    }
}

TEST(CommandLine, BuiltProgramsAnswerWithoutATerminal) {
    struct Case {
        const char* tool;
        const char* option;
        int status;
        std::string output;
    };
    const std::string version = build_info::kVersion;
    // With an empty version the expected outputs below would prove nothing about it.
    ASSERT_FALSE(version.empty());
    const Case cases[] = {
        {"netloupe", "--version", 0, "netloupe " + version + "\n"},
        {"netloupe", "--help", 0, app::help_text()},
        {"nlconf", "--version", 0, "nlconf " + version + "\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = run_tool(c.tool, {c.option});
        EXPECT_EQ(run.status, c.status) << c.tool << " " << c.option;
        // run_tool() merges standard error into the output, so equality also shows that no warning
        // was printed.
        EXPECT_EQ(run.output, c.output) << c.tool << " " << c.option;
    }

    const ToolRun unknown = run_tool("netloupe", {"--hlep"});
    EXPECT_EQ(unknown.status, 255);
    EXPECT_TRUE(is_one_line_report(unknown, "netloupe")) << unknown.output;
    EXPECT_NE(unknown.output.find("--hlep"), std::string::npos) << unknown.output;
}

// Into an output that cannot take it, the text is a failure that says why.
TEST(CommandLine, TextThatCannotBeWrittenIsNoSuccess) {
    TempDir dir;
    struct Case {
        const char* command;
        int status;
    };
    // Writes to /dev/full fail with ENOSPC, the source of the reason in the expected message. The
    // two programs report the failure with different statuses.
    for (const Case& c : {Case{"netloupe --help", 255}, Case{"netloupe --version", 255}, Case{"nlconf --help", 1},
                          Case{"nlconf --version", 1}}) {
        // The text before the first space: "nlconf --help" gives "nlconf", the prefix of the
        // expected message.
        const std::string tool = std::string(c.command).substr(0, std::string(c.command).find(' '));
        const int status = shell_status(std::string(NETLOUPE_BIN_DIR) + "/" + c.command + " >/dev/full 2>" +
                                        dir.file("err"));
        EXPECT_EQ(status, c.status) << c.command;
        EXPECT_EQ(read_text(dir.file("err")), tool + ": can't write the output (No space left on device)\n")
            << c.command;
    }
}
