// The child-program runner: the swap settings it keeps and the terminal's
// hand-over around a child.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "build_info.h"
#include "platform/terminal/headless_console.h"
#include "platform/system/system.h"
#include "runner/spawner.h"
#include "support/scoped_unset_env.h"
#include "support/temp_dir.h"

namespace {

// Records the order of the console calls and clobbers errno on the way back,
// as a real terminal's writes may.
class RecordingConsole : public platform::HeadlessConsole {
public:
    void present() override { calls += "present "; }
    void suspend_for_child() override { calls += "suspend "; }
    void resume_after_child() override {
        calls += "resume ";
        errno = EIO;
    }
    // Each call adds its name and a trailing space, so one string comparison checks both which
    // calls were made and their order.
    std::string calls;
};

class SpawnerTest : public ::testing::Test {
protected:
    // The console is a member of the fixture and is lent out as a bare pointer; TearDown takes it
    // back before the member is destroyed.
    void SetUp() override { platform::set_console(&console); }
    void TearDown() override { platform::set_console(nullptr); }
    RecordingConsole console;
};

}  // namespace

TEST(InitSpawner, SwapDirectoryChoice) {
    struct Case {
        const char* what;
        // nullopt leaves the variable out of the environment altogether. The setting below may be
        // null as well as empty, and both count as not given.
        std::optional<std::string> swapdir, temp, tmp;
        const char* setting;
        std::string expected;
    };
    const Case cases[] = {
        {"SWAPDIR before all", "/swap", "/temp", "/tmp1", "/setting", "/swap"},
        {"then the setting", std::nullopt, "/temp", "/tmp1", "/setting", "/setting"},
        {"then TEMP", std::nullopt, "/temp", "/tmp1", "", "/temp"},
        {"then TMP", std::nullopt, std::nullopt, "/tmp1", "", "/tmp1"},
        {"none of them", std::nullopt, std::nullopt, std::nullopt, "", ""},
        {"no setting at all", std::nullopt, std::nullopt, std::nullopt, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the optionals and so destroyed after them: a case's own values are
        // undone first, then the variables' absence.
        ScopedUnsetEnv no_swapdir("SWAPDIR"), no_temp("TEMP"), no_tmp("TMP");
        std::optional<ScopedEnv> swapdir, temp, tmp;
        if (c.swapdir) swapdir.emplace("SWAPDIR", *c.swapdir);
        if (c.temp) temp.emplace("TEMP", *c.temp);
        if (c.tmp) tmp.emplace("TMP", *c.tmp);
        runner::init_spawner(c.setting, 5);
        EXPECT_EQ(runner::swap_directory(), c.expected);
        EXPECT_EQ(runner::swap_types(), 5);
    }
}

TEST_F(SpawnerTest, HandsTheTerminalOverAndTakesItBack) {
    TempDir dir;
    write_text(dir.file("CHILD.EXE"), "#!/bin/sh\nexit 2\n");
    chmod(dir.file("CHILD.EXE").c_str(), 0755);
    // The script still runs with only the temporary directory on PATH, because its first line
    // names the shell by an absolute path.
    ScopedEnv path("PATH", dir.path().string());
    EXPECT_EQ(runner::spawn_program("CHILD.EXE", {"a"}), 2);
    EXPECT_EQ(console.calls, "present suspend resume ");
}

TEST_F(SpawnerTest, FailureKeepsTheRunnersErrorNumber) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    EXPECT_EQ(runner::spawn_program("PKUNZIP-MISSING.EXE", {}), -1);
    // The console's resume sets errno to EIO after the failed start, so ENOENT can only be seen
    // here if spawn_program carries its own error number past the hand-back.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(console.calls, "present suspend resume ");   // the screen comes back even so
}

TEST(ProgramDirectories, PathThenTheInstalledHelpersThenBesideTheProgram) {
    ScopedEnv path("PATH", "/first::/second");
    const std::string own = platform::executable_directory();
    ASSERT_FALSE(own.empty());
    // The empty entry between the two colons, which a shell would read as the current directory,
    // yields no directory at all.
    const std::vector<std::string> expected = {"/first", "/second",
                                               own + "/" + build_info::kHelperDirectoryFromBin, own};
    EXPECT_EQ(runner::program_directories(), expected);
}

TEST_F(SpawnerTest, PathComesFirstAndTheCurrentDirectoryNeverUnlessNamed) {
    TempDir on_path, work;
    write_text(on_path.file("TOOL.EXE"), "#!/bin/sh\nexit 3\n");
    chmod(on_path.file("TOOL.EXE").c_str(), 0755);
    write_text(work.file("PLANTED.EXE"), "#!/bin/sh\nexit 9\n");
    chmod(work.file("PLANTED.EXE").c_str(), 0755);
    ScopedCurrentDir cwd(work.path());

    ScopedEnv path("PATH", on_path.path().string());
    EXPECT_EQ(runner::spawn_program("TOOL.EXE", {}), 3);
    // Cleared so that the ENOENT checked below must come from the next call and not from an
    // earlier one.
    errno = 0;
    EXPECT_EQ(runner::spawn_program("PLANTED.EXE", {}), -1);
    EXPECT_EQ(errno, ENOENT);
    // The same program in the same current directory is now found, because "." is an entry of
    // PATH; status 9 proves that the planted script ran.
    ScopedEnv with_dot("PATH", on_path.path().string() + ":.");
    EXPECT_EQ(runner::spawn_program("PLANTED.EXE", {}), 9);
}

TEST_F(SpawnerTest, FallsBackToTheProgramsOwnDirectory) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    // The test binary itself stands in for an archiver beside the executable.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename();
    // The filter excludes every test, so the child ends at once with status 0 instead of running
    // this test again and starting children without end.
    EXPECT_EQ(runner::spawn_program(self, {"--gtest_filter=-*"}), 0);
}
