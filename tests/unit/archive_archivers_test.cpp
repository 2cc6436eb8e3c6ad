// The archivers' runner: where it looks for a program and the terminal's
// hand-over around a child.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "build_info.h"
#include "archive/archivers.h"
#include "platform/system/system.h"
#include "platform/terminal/headless_console.h"
#include "support/temp_dir.h"

namespace {

// Records the order of the console calls and clobbers errno on the way back,
// as a real terminal's writes may.
class RecordingConsole : public platform::HeadlessConsole {
public:
    // Each override appends its word and a trailing space, so the order of calls reads as one
    // string such as "present suspend resume ".
    void present() override { calls += "present "; }
    void suspend_for_child() override { calls += "suspend "; }
    void resume_after_child() override {
        calls += "resume ";
        // A runner that reads errno after this call would report EIO; the missing-program test
        // expects ENOENT, so the value has to be carried across the resume.
        errno = EIO;
    }
    std::string calls;
};

class SpawnerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::set_console(&console); }
    // Clears the pointer before the fixture, and the console inside it, is destroyed.
    void TearDown() override { platform::set_console(nullptr); }
    RecordingConsole console;
};

}  // namespace

TEST_F(SpawnerTest, HandsTheTerminalOverAndTakesItBack) {
    TempDir dir;
    write_text(dir.file("CHILD.EXE"), "#!/bin/sh\nexit 2\n");
    // The script needs its execute bit to be started as a program; its exit status 2 then comes
    // back as the return value.
    chmod(dir.file("CHILD.EXE").c_str(), 0755);
    ScopedEnv path("PATH", dir.path().string());
    EXPECT_EQ(archive::spawn_program("CHILD.EXE", {"a"}), 2);
    EXPECT_EQ(console.calls, "present suspend resume ");
}

TEST_F(SpawnerTest, FailureKeepsTheRunnersErrorNumber) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    EXPECT_EQ(archive::spawn_program("PKUNZIP-MISSING.EXE", {}), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(console.calls, "present suspend resume ");   // the screen comes back even so
}

TEST(ProgramDirectories, PathThenTheInstalledHelpersThenBesideTheProgram) {
    // The empty element between the two colons is expected to vanish from the list, though a shell
    // would read it as the current directory.
    ScopedEnv path("PATH", "/first::/second");
    const std::string own = platform::executable_directory();
    ASSERT_FALSE(own.empty());
    const std::vector<std::string> expected = {"/first", "/second",
                                               own + "/" + build_info::kHelperDirectoryFromBin, own};
    EXPECT_EQ(archive::program_directories(), expected);
}

TEST_F(SpawnerTest, PathComesFirstAndTheCurrentDirectoryNeverUnlessNamed) {
    TempDir on_path, work;
    write_text(on_path.file("TOOL.EXE"), "#!/bin/sh\nexit 3\n");
    chmod(on_path.file("TOOL.EXE").c_str(), 0755);
    write_text(work.file("PLANTED.EXE"), "#!/bin/sh\nexit 9\n");
    chmod(work.file("PLANTED.EXE").c_str(), 0755);
    ScopedCurrentDir cwd(work.path());

    ScopedEnv path("PATH", on_path.path().string());
    EXPECT_EQ(archive::spawn_program("TOOL.EXE", {}), 3);
    // Cleared so that the ENOENT below comes from this spawn and is not left over from an earlier
    // call.
    errno = 0;
    EXPECT_EQ(archive::spawn_program("PLANTED.EXE", {}), -1);
    EXPECT_EQ(errno, ENOENT);
    ScopedEnv with_dot("PATH", on_path.path().string() + ":.");
    // The same file that was not found before now runs, because "." in PATH names the current
    // directory; its exit status 9 proves which script ran.
    EXPECT_EQ(archive::spawn_program("PLANTED.EXE", {}), 9);
}

TEST_F(SpawnerTest, FallsBackToTheProgramsOwnDirectory) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    // The test binary itself stands in for an archiver beside the executable.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename();
    // The filter excludes every test, so the child runs none and exits with 0 instead of starting
    // this test again.
    EXPECT_EQ(archive::spawn_program(self, {"--gtest_filter=-*"}), 0);
}
