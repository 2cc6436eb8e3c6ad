// The command line's options, and --help / --version of the built programs,
// which work without a terminal.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "build_info.h"
#include "support/inspection.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace {

// Checks command-line handling at two levels. The first tests call the parser and the help text in
// this process, while the later ones start the built programs and judge them by exit status,
// output and the files they leave. In-process cases go through read(), which hands a plain
// argument list to the parser. Built programs are started with run_tool(), or with shell_status()
// where the output has to be redirected by a shell. Most tests are tables of cases walked by one
// loop, with the case's name or arguments attached to a failure.
cli::CommandLine read(std::vector<const char*> args) { return command_line(std::move(args)); }

// The value from std::system is a wait status, not an exit code, so it is unpacked first. A
// command that did not exit normally, for instance one ended by a signal, gives -1, which no real
// exit code (0 to 255) can equal.
int shell_status(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CommandLine, OptionsAndTheArgument) {
    using cli::Request;
    struct Case {
        const char* name;
        std::vector<const char*> args;
        Request request;
        std::optional<std::string> argument;
        // Empty when no unknown option is expected. It is compared in each case, so a known
        // request must also leave the parser's field empty.
        std::string unknown;
    };
    // An unknown option outranks a valid request, yet the packet name is still recorded: "--list
    // --x A.PKT --y" expects unknown_option, argument "A.PKT" and unknown "--x", not "--y".
    const Case cases[] = {
        {"nothing: the usage text", {}, Request::view, std::nullopt, ""},
        {"a packet", {"C:\\WORK\\DEMO.PKT"}, Request::view, "C:\\WORK\\DEMO.PKT", ""},
        {"network mode", {"NETWORKID=2"}, Request::view, "NETWORKID=2", ""},
        {"later arguments are not used", {"A.PKT", "B.PKT"}, Request::view, "A.PKT", ""},
        {"one dash starts an option too", {"-x"}, Request::unknown_option, std::nullopt, "-x"},
        {"a lone dash is a name", {"-"}, Request::view, "-", ""},
        {"help", {"--help"}, Request::help, std::nullopt, ""},
        {"version", {"--version"}, Request::version, std::nullopt, ""},
        {"networks", {"--networks"}, Request::networks, std::nullopt, ""},
        {"a request after the packet", {"A.PKT", "--list"}, Request::list, "A.PKT", ""},
        {"--version takes no packet", {"A.PKT", "--version"}, Request::bad_usage, "A.PKT", ""},
        {"two requests", {"--version", "--help"}, Request::bad_usage, std::nullopt, ""},
        {"unknown after the packet", {"A.PKT", "--bogus"}, Request::unknown_option, "A.PKT", "--bogus"},
        {"unknown after a request", {"--list", "A.PKT", "--json", "--bogus"}, Request::unknown_option, "A.PKT",
         "--bogus"},
        {"the first unknown is named", {"--list", "--x", "A.PKT", "--y"}, Request::unknown_option, "A.PKT", "--x"},
        {"unknown option", {"--hlep"}, Request::unknown_option, std::nullopt, "--hlep"},
        {"unknown before a known one", {"--x", "--help"}, Request::unknown_option, std::nullopt, "--x"},
        {"prefix of an option", {"--vers"}, Request::unknown_option, std::nullopt, "--vers"},
        {"-- makes the next a name", {"--", "--help"}, Request::view, "--help", ""},
        {"-- makes a dash name a packet", {"--list", "--", "-x"}, Request::list, "-x", ""},
        {"-- then no argument", {"--"}, Request::view, std::nullopt, ""},
        {"options end at --", {"--", "A.PKT", "--version"}, Request::view, "A.PKT", ""},
        {"a second -- is a name", {"--", "--"}, Request::view, "--", ""},
    };
    for (const Case& c : cases) {
        const cli::CommandLine line = read(c.args);
        EXPECT_EQ(line.request, c.request) << c.name;
        EXPECT_EQ(line.argument, c.argument) << c.name;
        EXPECT_EQ(line.unknown, c.unknown) << c.name;
    }
}

TEST(CommandLine, HelpNamesTheEnvironmentAndFitsTheTerminal) {
    const std::string help = cli::help_text();
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix: 0 when the text opens with the usage line, npos otherwise.
    EXPECT_EQ(help.rfind("Usage: netloupe PACKET\n", 0), 0u) << help;
    for (const char* word : {"NETWORKID=x", "--version", "VBBS ", "NETLOUPE_DRIVE_x", "TERM ", "LANG ", "PATH ", "COLORTERM ",
                             "NETLOUPE_PALETTE ", "NO_COLOR ", "NETLOUPE_MOUSE ", "TZ "})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    std::size_t start = 0;
    // Walks the text line by line, measuring bytes without the line break; a line of 79 passes and
    // one of 80 fails.
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        // Must be an ASSERT: after a last line without a break, end would be npos, end + 1 would
        // wrap to 0, and the loop would start over for ever.
        ASSERT_NE(end, std::string::npos) << "the text ends with a line break";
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
    // With an empty version the expected output below would shrink to the bare program name and
    // could match a build that lost its version.
    ASSERT_FALSE(version.empty());
    const Case cases[] = {
        {"netloupe", "--version", 0, "netloupe " + version + "\n"},
        {"netloupe", "--help", 0, cli::help_text()},
        {"nlconf", "--version", 0, "nlconf " + version + "\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = run_tool(c.tool, {c.option});
        EXPECT_EQ(run.status, c.status) << c.tool << " " << c.option;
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
    for (const Case& c : {Case{"netloupe --help", 255}, Case{"netloupe --version", 255}, Case{"nlconf --help", 1},
                          Case{"nlconf --version", 1}}) {
        const std::string tool = std::string(c.command).substr(0, std::string(c.command).find(' '));
        // Linux's /dev/full accepts being opened but fails writes with ENOSPC, the error quoted in
        // the expected message. Only standard output goes there; errors go to a file so that the
        // report can be read back.
        const int status = shell_status(std::string(NETLOUPE_BIN_DIR) + "/" + c.command + " >/dev/full 2>" +
                                        dir.file("err"));
        EXPECT_EQ(status, c.status) << c.command;
        // Compares the whole error file, so a second line or a missing program name fails too.
        EXPECT_EQ(read_text(dir.file("err")), tool + ": can't write the output (No space left on device)\n")
            << c.command;
    }
}

// A misspelt option, wherever it stands, runs nothing: each request with
// "--dryrun" (for --dry-run) in every place is refused with one line that
// names it, status 255, and the packet keeps every byte; nothing is left in
// the current directory. So is an extra packet, a second request and an
// option that does not go with the request.
TEST(CommandLine, AMisspeltOptionAnywhereRunsNothing) {
    TempDir queue, work;
    // The packet lies in one folder and the programs run in another, so that a stray file shows up
    // in a listing expected to be empty. Declared after both folders, this object is destroyed
    // before them.
    ScopedCurrentDir cwd(work.path());
    PacketBuilder packet;
    for (const char* title : {"first", "second", "third"}) {
        TestMessage m;
        m.title = title;
        m.text = "text of the message\r\n";
        packet.add(m);
    }
    const std::string path = queue.file("P0000001.001");
    write_bytes(path, packet.bytes());
    // Requests without the misspelt option; some, such as "--delete 1" without --dry-run, would
    // change the packet if they ran.
    const std::vector<std::vector<std::string>> requests = {
        {"--list", path},
        {"--list", "--json", path},
        {"--show", "1", path},
        {"--delete", "1", path},
        {"--delete", "1", "--dry-run", path},
        {"--delete-matching", "title=.", path},
        {"--delete-matching", "title=.", "--delete-matching", "text=.", path},
        {"--help"},
        {"--version"},
    };
    for (const auto& request : requests) {
        // Runs up to and including size(), so the last place is after the final argument. For
        // "--show 1 PACKET" that makes four places; at 1 the word lands between --show and its
        // number, where it must not be swallowed as the value.
        for (std::size_t at = 0; at <= request.size(); ++at) {
            std::vector<std::string> args = request;
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(at), "--dryrun");
            std::string shown;
            for (const std::string& a : args) shown += a + " ";
            SCOPED_TRACE(shown);
            const ToolRun run = run_tool("netloupe", args);
            EXPECT_EQ(run.status, 255);
            EXPECT_TRUE(is_one_line_report(run, "netloupe")) << run.output;
            EXPECT_NE(run.output.find("--dryrun"), std::string::npos) << run.output;
            // The same packet file serves all the runs and is not written again between them, so
            // the first change to it shows here and in the runs that follow.
            EXPECT_EQ(read_bytes(path), packet.bytes());
            EXPECT_TRUE(directory_listing(work.path()).empty());
        }
    }
    // Nothing is written under this name; the cases using it expect the report to quote it as the
    // argument that is one too many.
    const std::string other = queue.file("P0000001.002");
    // Each case pairs the arguments with a piece of text the one-line report must contain, not
    // with the full line.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--delete", "1", path, other}, "\"" + other + "\""},
        {{"--delete", "1", "--list", path}, "--delete and --delete-matching go with no other request"},
        {{"--delete-matching", "title=.", "--plain", path}, "--plain goes with --show"},
        {{"--list", path, other}, "\"" + other + "\""},
        {{"--show", "1", "--show", "2", path}, "--show is given more than once"},
        {{"-l", path}, "-l"},
    };
    for (const auto& [args, named] : refused) {
        SCOPED_TRACE(named);
        const ToolRun run = run_tool("netloupe", args);
        EXPECT_EQ(run.status, 255);
        EXPECT_TRUE(is_one_line_report(run, "netloupe")) << run.output;
        EXPECT_NE(run.output.find(named), std::string::npos) << run.output;
        EXPECT_EQ(read_bytes(path), packet.bytes());
    }
}
