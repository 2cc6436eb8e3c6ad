// The environment, clock and memory figures, and running child programs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/system.h"
#include "support/scoped_unset_env.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A shell script `name` in `dir` that runs `body`.
void write_script(const TempDir& dir, const std::string& name, const std::string& body,
                  mode_t mode = 0755) {
    write_text(dir.file(name), "#!/bin/sh\n" + body + "\n");
    chmod(dir.file(name).c_str(), mode);
}

std::string str(const TempDir& dir) { return dir.path().string(); }

}  // namespace

TEST(LocalDate, FollowsTz) {
    struct Case {
        const char* tz;
        std::int64_t seconds;
        platform::LocalDate expected;
    };
    const Case cases[] = {
        {"UTC0", 0, {1970, 1, 1}},
        {"EST5", 0, {1969, 12, 31}},            // five hours west: still the old day
        {"JST-9", 1700000000, {2023, 11, 15}},  // 2023-11-14 22:13 UTC
        {"UTC0", 1700000000, {2023, 11, 14}},
    };
    for (const Case& c : cases) {
        ScopedEnv tz("TZ", c.tz);
        const platform::LocalDate d = platform::local_date(c.seconds);
        EXPECT_EQ(d.year, c.expected.year) << c.tz << " " << c.seconds;
        EXPECT_EQ(d.month, c.expected.month) << c.tz << " " << c.seconds;
        EXPECT_EQ(d.day, c.expected.day) << c.tz << " " << c.seconds;
    }
}

TEST(SystemFigures, EnvironmentMemoryAndOwnDirectory) {
    {
        ScopedEnv set("NETLOUPE_TEST_VALUE", "a value");
        EXPECT_EQ(platform::get_env("NETLOUPE_TEST_VALUE"), "a value");
    }
    ScopedUnsetEnv unset("NETLOUPE_TEST_VALUE");
    EXPECT_FALSE(platform::get_env("NETLOUPE_TEST_VALUE").has_value());
    EXPECT_GT(platform::free_memory(), 0u);
    EXPECT_GT(platform::now_seconds(), 1600000000);
    // The test binary is built into the same directory as the programs.
    EXPECT_EQ(fs::canonical(platform::executable_directory()), fs::canonical(NETLOUPE_BIN_DIR));
}

TEST(PathDirectories, EmptyEntriesNameNoDirectory) {
    struct Case {
        const char* path;   // nullptr: PATH unset
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/a:/b", {"/a", "/b"}},
        {":/a::/b:", {"/a", "/b"}},    // leading, doubled and trailing colons do not mean "."
        {"/a:.", {"/a", "."}},         // named, the current directory is searched
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        ScopedUnsetEnv unset("PATH");
        std::optional<ScopedEnv> path;
        if (c.path) path.emplace("PATH", c.path);
        EXPECT_EQ(platform::path_directories(), c.expected) << (c.path ? c.path : "(unset)");
    }
}

TEST(RunProgram, SearchesTheDirectoriesInOrderAndReturnsTheExitStatus) {
    TempDir first, second, work;
    write_script(first, "TOOL.EXE", "exit 3");
    write_script(second, "TOOL.EXE", "exit 4");
    write_script(second, "OTHER.EXE", "exit 5");
    write_script(work, "PLANTED.EXE", "exit 9");
    ScopedCurrentDir cwd(work.path());
    // An empty entry (an executable directory that could not be told) is no
    // directory, neither "/" nor the current one.
    const std::vector<std::string> directories = {"", str(first), str(second)};
    EXPECT_EQ(platform::run_program("TOOL.EXE", directories, {}), 3);
    EXPECT_EQ(platform::run_program("OTHER.EXE", directories, {}), 5);
    errno = 0;
    EXPECT_EQ(platform::run_program("PLANTED.EXE", directories, {}), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(platform::run_program("PLANTED.EXE", {"."}, {}), 9);
}

TEST(RunProgram, PassesArgumentsWithoutAShell) {
    TempDir dir;
    write_script(dir, "ECHOARGS", "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT\"");
    ScopedEnv out("OUT", dir.file("args.txt"));
    const std::vector<std::string> args = {"-u", "C:\\NET\\Z0000012.345", "two words", "$HOME;*", ""};
    ASSERT_EQ(platform::run_program("ECHOARGS", {str(dir)}, args), 0);
    EXPECT_EQ(read_text(dir.file("args.txt")),
              dir.file("ECHOARGS") + "\n-u\nC:\\NET\\Z0000012.345\ntwo words\n$HOME;*\n\n");
}

TEST(RunProgram, NameWithASlashIsUsedAsItIs) {
    TempDir dir, searched;
    write_script(dir, "TOOL", "exit 6");
    write_script(searched, "TOOL", "exit 1");
    EXPECT_EQ(platform::run_program(dir.file("TOOL"), {str(searched)}, {}), 6);
    ScopedCurrentDir cwd(dir.path());
    EXPECT_EQ(platform::run_program("./TOOL", {str(searched)}, {}), 6);
}

TEST(RunProgram, FailuresToFindOrStart) {
    TempDir dir;
    write_script(dir, "NOTEXEC.EXE", "exit 0", 0644);
    write_text(dir.file("GARBAGE.EXE"), "\x7f" "ELF not really");
    chmod(dir.file("GARBAGE.EXE").c_str(), 0755);

    struct Case {
        std::string program;
        int expected_errno;
    };
    const Case cases[] = {
        {"MISSING.EXE", ENOENT},
        {"NOTEXEC.EXE", ENOENT},                    // not runnable: the search goes on and finds nothing
        {dir.file("NOTEXEC.EXE"), EACCES},   // named directly: the exec's own error
        {"GARBAGE.EXE", ENOEXEC},                   // found, but the exec in the child fails
        {dir.file("MISSING.EXE"), ENOENT},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(platform::run_program(c.program, {str(dir)}, {}), -1) << c.program;
        EXPECT_EQ(errno, c.expected_errno) << c.program;
    }
}

TEST(RunProgram, ChildKilledBySignalReportsAsTheShellDoes) {
    TempDir dir;
    write_script(dir, "SELFKILL", "kill -TERM $$");
    EXPECT_EQ(platform::run_program("SELFKILL", {str(dir)}, {}), 128 + 15);
}

// The child's standard error caught: its last line that is not empty, made
// safe to show; more than a pipe holds is read to the end, the child never
// left waiting on a full pipe.
TEST(RunProgram, CaughtStandardErrorGivesItsLastLine) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string script;
        std::string line;
    };
    const Case cases[] = {
        {"two lines and blank ones", "echo first >&2; echo 'the reason' >&2; echo >&2; exit 4", "the reason"},
        {"nothing", "exit 4", ""},
        {"no newline at the end", "printf 'one\\ntwo' >&2; exit 4", "two"},
        {"control characters", "printf 'a\\033[2Jb\\tc\\n' >&2; exit 4", "a?[2Jb?c"},
        {"more than a pipe holds", "head -c 200000 /dev/zero | tr '\\0' x >&2; echo >&2; echo done >&2; exit 4", "done"},
        {"a line too long", "head -c 300 /dev/zero | tr '\\0' y >&2; exit 4", std::string(200, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_script(dir, "TALKER", c.script);
        std::string line = "untouched";
        EXPECT_EQ(platform::run_program("TALKER", {str(dir)}, {}, &line), 4);
        EXPECT_EQ(line, c.line);
    }
}

// The calendar arithmetic against the C library's, across every posting time
// a packet can hold (32-bit seconds), leap days and the ends included.
TEST(UtcIso8601, AgreesWithTheCLibraryOverThe32BitRange) {
    const auto reference = [](std::int64_t seconds) {
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm parts{};
        gmtime_r(&t, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
        return std::string(text);
    };
    std::vector<std::int64_t> times = {INT32_MIN, INT32_MAX, 0, -1, 951782400 /* 2000-02-29 */, 951868800,
                                       4107542399 /* 2100-02-28T23:59:59 */, 68169600 /* 1972-02-29 */};
    for (std::int64_t t = INT32_MIN; t <= INT32_MAX; t += 86400 * 7 + 3601) times.push_back(t);
    for (const std::int64_t t : times) EXPECT_EQ(platform::utc_iso8601(t), reference(t)) << t;
}
