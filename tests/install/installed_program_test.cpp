// The program installed with `cmake --install` into a DESTDIR, run from there
// on a small host tree with nothing of the build on PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_info.h"
#include "install/installed_tree.h"
#include "support/vterm_terminal.h"

namespace fs = std::filesystem;

namespace {

using installed::CommandRun;
using installed::InstalledTree;

// environment_with drops the inherited PATH before adding this one, so a build folder on the
// caller's PATH can't supply a program.
const std::string kSystemPath = "PATH=/usr/bin:/bin";

// Looks at the execute bit for others alone: mode 0755 passes, 0750 does not. A path that stat
// can't read counts as not executable.
bool is_executable(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) != 0;
}

// The permissions replace the file's mode with 0750, so the script can be started by its own path.
// They are set after the write, since the file must exist by then.
void make_executable_script(const fs::path& path, const std::string& body) {
    write_text(path.string(), "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace

TEST(InstalledProgram, ProgramsArchiversAndManualPagesInTheirFolders) {
    InstalledTree tree;
    // Both lists are sorted and compared whole, so a file too many fails as surely as a missing
    // one.
    EXPECT_EQ(installed::files_below(tree.prefix()), installed::expected_files());
    for (const fs::path& program : {fs::path(tree.program("netloupe")), fs::path(tree.program("nlconf")),
                                    tree.helpers() / "PKZIP.EXE", tree.helpers() / "PKUNZIP.EXE"})
        EXPECT_TRUE(is_executable(program)) << program;

    struct Case {
        std::string program;
        const char* option;
        std::string expected_start;
    };
    const std::string version = build_info::kVersion;
    const Case cases[] = {
        {tree.program("netloupe"), "--version", "netloupe " + version + "\n"},
        {tree.program("netloupe"), "--help", "Usage: netloupe PACKET\n"},
        {tree.program("nlconf"), "--version", "nlconf " + version + "\n"},
    };
    for (const Case& c : cases) {
        const CommandRun run = installed::run({c.program, c.option}, installed::environment_with({kSystemPath}));
        EXPECT_EQ(run.status, 0) << c.program << " " << c.option << ": " << run.err;
        // Compares only the beginning, so the help text may go on after its usage line. Output
        // shorter than expected is no special case: substr returns what there is and the
        // comparison fails.
        EXPECT_EQ(run.out.substr(0, c.expected_start.size()), c.expected_start) << c.program << " " << c.option;
        EXPECT_EQ(run.err, "") << c.program << " " << c.option;
    }
}

TEST(InstalledProgram, ConfiguredByNlconfItOpensAndSavesAPacketOnATerminal) {
    InstalledTree tree;
    TempDir host;
    const CommandRun made = installed::run({e2e::built_program("make_demo_tree"), host.file("demo")});
    ASSERT_EQ(made.status, 0) << made.err;
    const fs::path drive_c = host.path() / "demo" / "C";
    const fs::path packet = drive_c / "WORK" / "DEMO.PKT";
    // Shared by nlconf and netloupe, so both see the same C: drive and the same VBBS folder.
    const std::vector<std::string> host_env = {kSystemPath, "VBBS=C:\\VBBS", "NETLOUPE_DRIVE_C=" + drive_c.string()};

    // A sysop's first step: the settings file, written where the program looks.
    fs::remove(drive_c / "VBBS" / "NETLOUPE.CFG");
    const CommandRun configured =
        installed::run({tree.program("nlconf"), "--buffer-lines", "300"}, installed::environment_with(host_env));
    ASSERT_EQ(configured.status, 0) << configured.err;
    // An exact size: a change to the length of what nlconf writes has to be followed here.
    EXPECT_EQ(fs::file_size(drive_c / "VBBS" / "NETLOUPE.CFG"), 166u);

    // Taken before the program starts, as the save rewrites the packet in place of the old one.
    const auto size_before = fs::file_size(packet);
    // The deleted message goes into a trash of the test's own (without HOME
    // none could be named, and the save would be refused).
    const fs::path trash = drive_c / "trash" / "trash.db";
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "NETLOUPE_TRASH=" + trash.string()};
    env.insert(env.end(), host_env.begin(), host_env.end());
    e2e::VtermTerminal t;
    ASSERT_TRUE(t.run({tree.program("netloupe"), "C:\\WORK\\DEMO.PKT"}, env, (drive_c / "WORK").string()))
        << t.error();
    ASSERT_TRUE(t.wait_for_text("Msg number: 1")) << t.screen_text();
    // The sequence an xterm sends for the Delete key. Each key waits for the screen text that
    // shows the program is ready for it.
    t.send("\x1b[3~");
    ASSERT_TRUE(t.wait_for_text("Deleted")) << t.screen_text();
    // A lone ESC byte is the Escape key. The answer is sent only once the prompt is up, as ESC and
    // y read together could pass for Alt+Y.
    t.send("\x1b");
    ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << t.screen_text();
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
    EXPECT_NE(t.screen_text().find("NETLOUPE"), std::string::npos) << t.screen_text();
    EXPECT_LT(fs::file_size(packet), size_before);
    EXPECT_FALSE(fs::exists(drive_c / "WORK" / "NETLOUPE.TMP"));
    EXPECT_TRUE(fs::exists(trash));
    // Under the last screen: how many went to the trash, and how to list them.
    EXPECT_NE(t.screen_text().find("1 message went to the trash (netloupe --trash lists them)"), std::string::npos)
        << t.screen_text();
}

// The runner of an installed program, seen through a probe put beside it:
// PATH first, then the private libexec folder, never the current directory.
TEST(InstalledProgram, FindsTheArchiversInItsLibexecFolder) {
    InstalledTree tree;
    // The probe is not among the installed files. program() only builds a path, and the copy goes
    // into this test's own tree, so the file list checked elsewhere is unaffected.
    const fs::path probe = fs::path(tree.program("spawn_probe"));
    fs::copy_file(e2e::built_program("spawn_probe"), probe);

    TempDir work, empty, own_path;
    write_text(work.file("DATA.TXT"), "the packet's bytes");
    // Packed by the installed PKZIP.EXE. The plain file is then removed, so that its return at the
    // end shows a real extraction.
    const CommandRun zipped = installed::run(
        {(tree.helpers() / "PKZIP.EXE").string(), "-u", work.file("ARC.ZIP"), work.file("DATA.TXT")});
    ASSERT_EQ(zipped.status, 0) << zipped.out << zipped.err;
    fs::remove(work.file("DATA.TXT"));
    // Lies in the folder the probes run in, and leaves PLANTED there if it is ever started.
    make_executable_script(work.path() / "PKUNZIP.EXE", "echo planted > PLANTED");
    make_executable_script(own_path.path() / "PKUNZIP.EXE", "exit 7");

    // A probe where no archiver is installed beside it finds none.
    TempDir bare;
    // The same bin layout as the installed tree, but with no libexec folder next to it.
    fs::create_directories(bare.path() / "bin");
    fs::copy_file(probe, bare.path() / "bin" / "spawn_probe");

    struct Case {
        const char* name;
        std::string probe;
        std::string path;
        std::string expected;
    };
    // The stub's exit status 7 tells it apart from the installed archiver, which ends with 0. The
    // last case must fail even though a PKUNZIP.EXE lies in the current directory.
    const Case cases[] = {
        {"from libexec", probe.string(), empty.path().string(), "0\n"},
        {"PATH comes first", probe.string(), own_path.path().string(), "7\n"},
        {"none installed", (bare.path() / "bin" / "spawn_probe").string(), empty.path().string(),
         "-1 No such file or directory\n"},
    };
    for (const Case& c : cases) {
        // PATH holds just the case's folder, without the system ones. The scripts still run, since
        // /bin/sh is named in full and echo and exit are built into the shell.
        const CommandRun run = installed::run({c.probe, "PKUNZIP.EXE", "ARC.ZIP", "DATA.TXT"},
                                              installed::environment_with({"PATH=" + c.path}), work.path().string());
        EXPECT_EQ(run.out, c.expected) << c.name << ": " << run.err;
        EXPECT_FALSE(fs::exists(work.path() / "PLANTED")) << c.name;
    }
    // Only the first case can have brought the file back: the second runs the stub and the third
    // starts nothing.
    EXPECT_EQ(read_text(work.file("DATA.TXT")), "the packet's bytes");
}
