// nlconf, run as the user runs it: writes a NETLOUPE.CFG the program accepts,
// keeps what it was not asked to change, and refuses bad values.
#include <gtest/gtest.h>

#include <cstring>

#include "host/config.h"
#include "support/non_regular_files.h"
#include "support/scoped_unset_env.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace {

// Runs the nlconf tool as a separate command on a NETLOUPE.CFG in a temporary directory and checks
// its exit status, its output and the file it leaves. Tests that need a file beforehand lay it
// down with write_existing, which encodes the settings directly, so it can also store values the
// tool refuses. The nlconf helper then runs the tool, and loaded reads the result back through the
// program's own reader. Tests of failure compare the raw bytes or the file's state instead, to
// show that nothing was written.
class NlconfTest : public ::testing::Test {
protected:
    // home has to be declared before cfg, whose initializer uses it.
    TempDir home{"/tmp"};
    std::string cfg = home.file("NETLOUPE.CFG");

    ToolRun nlconf(std::vector<std::string> args) {
        // --dir goes in front of the test's own arguments and ties the run to home. The test of
        // the home directory search calls run_tool itself to do without it.
        args.insert(args.begin(), {"--dir", home.path().string()});
        return run_tool("nlconf", args);
    }

    // The file as the program reads it.
    host::ProgramSettings loaded() {
        host::ProgramSettings s;
        // These are EXPECTs because ASSERT can't be used in a function that returns a value. After
        // a failed read the caller still gets a settings object, so later failures may only be
        // echoes of this one.
        EXPECT_EQ(host::read_settings_file(cfg, s), host::SettingsFileState::readable);
        EXPECT_TRUE(host::settings_usable(s));
        return s;
    }

    void write_existing(std::int16_t buffer_lines, const char* swap_dir, std::uint16_t swap_types) {
        host::ProgramSettings s;
        s.buffer_lines = buffer_lines;
        s.swap_types = swap_types;
        // strcpy checks no length, so swap_dir must fit the field with its NUL.
        std::strcpy(s.swap_dir, swap_dir);
        // The reserved bytes get the values 1, 2, 3 and so on, so that a byte zeroed or moved by a
        // rewrite shows up.
        for (std::size_t i = 0; i < host::kReservedSize; ++i) s.reserved[i] = static_cast<std::uint8_t>(i + 1);
        Bytes bytes(host::kSettingsSize);
        host::encode_settings(s, bytes.data());
        write_bytes(cfg, bytes);
    }
};

}  // namespace

TEST_F(NlconfTest, WritesANewFileTheProgramAccepts) {
    const ToolRun run = nlconf({"--buffer-lines", "300", "--swap-dir", "C:\\SWAP", "--swap-types", "5"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(read_bytes(cfg).size(), 166u);
    const host::ProgramSettings s = loaded();
    EXPECT_EQ(s.buffer_lines, 300);
    EXPECT_STREQ(s.swap_dir, "C:\\SWAP");
    EXPECT_EQ(s.swap_types, 5);
    EXPECT_NE(run.output.find("300"), std::string::npos) << run.output;
    // The settings file must be the only entry, so a helper file left over from writing would fail
    // here.
    EXPECT_EQ(directory_listing(home.path()), std::vector<std::string>{"NETLOUPE.CFG"});

    // Values not given start from the defaults.
    std::filesystem::remove(cfg);
    // With the file gone there is nothing to keep: the buffer lines come out as 400 and the swap
    // directory as empty.
    ASSERT_EQ(nlconf({"--swap-types", "1"}).status, 0);
    EXPECT_EQ(loaded().buffer_lines, 400);
    EXPECT_STREQ(loaded().swap_dir, "");
}

TEST_F(NlconfTest, KeepsWhatItIsNotAskedToChange) {
    write_existing(120, "D:\\OLD", 3);
    ASSERT_EQ(nlconf({"--buffer-lines", "250"}).status, 0);
    host::ProgramSettings s = loaded();
    EXPECT_EQ(s.buffer_lines, 250);
    EXPECT_STREQ(s.swap_dir, "D:\\OLD");
    EXPECT_EQ(s.swap_types, 3);
    for (std::size_t i = 0; i < host::kReservedSize; ++i) EXPECT_EQ(s.reserved[i], i + 1) << i;

    // A shorter swap directory leaves nothing of the longer one behind.
    ASSERT_EQ(nlconf({"--swap-dir", "E:"}).status, 0);
    const Bytes bytes = read_bytes(cfg);
    // swap_dir starts at byte 4. "D:\OLD" took six bytes, so after "E:" the other four must be
    // zero. The explicit length 6 keeps the NULs in the expected string.
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 10), std::string("E:\0\0\0\0", 6));
    // An empty swap directory is a valid value and clears the field, whereas an empty
    // --buffer-lines is refused.
    ASSERT_EQ(nlconf({"--swap-dir", ""}).status, 0);
    EXPECT_STREQ(loaded().swap_dir, "");
}

TEST_F(NlconfTest, ShowsTheCurrentValues) {
    write_existing(120, "D:\\OLD", 3);
    const Bytes before = read_bytes(cfg);
    const ToolRun run = nlconf({});
    EXPECT_EQ(run.status, 0);
    for (const char* shown : {"120", "D:\\OLD", "3", "NETLOUPE.CFG"})
        EXPECT_NE(run.output.find(shown), std::string::npos) << shown << "\n" << run.output;
    // Without options the tool only shows the settings, so the file must stay the same to the
    // byte.
    EXPECT_EQ(read_bytes(cfg), before);
}

TEST_F(NlconfTest, MissingOrWrongSizedFileIsReportedAndCanBeReplaced) {
    ToolRun run = nlconf({});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(is_one_line_report(run, "nlconf")) << run.output;
    // Showing must not create the file it failed to find.
    EXPECT_FALSE(std::filesystem::exists(cfg));

    write_text(cfg, "too short");
    run = nlconf({});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(is_one_line_report(run, "nlconf")) << run.output;
    EXPECT_EQ(read_text(cfg), "too short");

    // With a value to set, the nine bytes of text no longer stand in the way: the file is replaced
    // by a whole one.
    ASSERT_EQ(nlconf({"--buffer-lines", "50"}).status, 0);
    EXPECT_EQ(loaded().buffer_lines, 50);
}

// A settings file that is no regular file is neither read nor replaced.
TEST_F(NlconfTest, SpecialFileIsReportedAndLeftAlone) {
    for (SpecialFile kind : kSpecialFiles) {
        SCOPED_TRACE(describe(kind));
        ASSERT_TRUE(make_special_file(cfg, kind));
        // An empty list asks to show, the other to set. Both need to read the file first and so
        // must fail alike.
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--buffer-lines", "50"}}) {
            const ToolRun run = nlconf(args);
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_TRUE(is_one_line_report(run, "nlconf")) << run.output;
            // The report begins with "nlconf: ", which is 8 characters, so the message itself must
            // start at position 8.
            EXPECT_EQ(run.output.find("can't read " + cfg + ": "), 8u) << run.output;
        }
        EXPECT_FALSE(std::filesystem::is_regular_file(cfg));
    }
}

TEST_F(NlconfTest, RefusesBadValues) {
    write_existing(120, "D:\\OLD", 3);
    const Bytes before = read_bytes(cfg);
    // Buffer lines run from 1 to 1000, swap types from 0 to 7, and the swap directory holds up to
    // 80 characters. The rest are a number with trailing letters, an empty value, an option
    // without its value, an unknown option and a stray word.
    const std::vector<std::vector<std::string>> cases = {
        {"--buffer-lines", "0"},  {"--buffer-lines", "1001"}, {"--buffer-lines", "-1"},
        {"--buffer-lines", "12x"}, {"--buffer-lines", ""},    {"--buffer-lines"},
        {"--swap-types", "8"},    {"--swap-types", "-1"},     {"--swap-dir", std::string(81, 'D')},
        {"--colour", "1"},        {"stray"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolRun run = nlconf(args);
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(is_one_line_report(run, "nlconf")) << run.output;
        // Compared after every refusal, so a bad value can't leave a half-changed file for the
        // next case.
        EXPECT_EQ(read_bytes(cfg), before);
    }
    // The limits themselves are fine.
    ASSERT_EQ(nlconf({"--buffer-lines", "1000", "--swap-dir", std::string(80, 'D'), "--swap-types", "7"}).status, 0);
    EXPECT_EQ(std::strlen(loaded().swap_dir), 80u);
    ASSERT_EQ(nlconf({"--buffer-lines", "1", "--swap-types", "0"}).status, 0);
    EXPECT_EQ(loaded().buffer_lines, 1);
}

TEST_F(NlconfTest, UnusableBufferLinesMustBeGivenAnew) {
    // Stored buffer lines of 0 are below the minimum of 1. Changing only the swap types would
    // carry the 0 over, so the tool refuses until a new count comes with it.
    write_existing(0, "", 0);
    const ToolRun run = nlconf({"--swap-types", "2"});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(is_one_line_report(run, "nlconf")) << run.output;
    ASSERT_EQ(nlconf({"--swap-types", "2", "--buffer-lines", "10"}).status, 0);
    EXPECT_EQ(loaded().swap_types, 2);
}

TEST_F(NlconfTest, FindsTheHomeDirectoryAsTheProgramDoes) {
    // VBBS names the folder of SYSPATHS.CFG, whose first field names the home.
    TempDir host{"/tmp"};
    // The zeros after the copied path end the string in the first field.
    Bytes paths(360, 0);
    const std::string home_dir = home.path().string();
    std::memcpy(paths.data(), home_dir.data(), home_dir.size());
    write_bytes(host.file("SYSPATHS.CFG"), paths);
    {
        ScopedEnv vbbs("VBBS", host.path().string());
        // No --dir here, so the tool has to go from VBBS to SYSPATHS.CFG to home. That the value
        // turns up in cfg shows it did.
        ASSERT_EQ(run_tool("nlconf", {"--buffer-lines", "77"}).status, 0);
        EXPECT_EQ(loaded().buffer_lines, 77);
    }
    // Without a SYSPATHS.CFG to go by: the current directory.
    TempDir work;
    ScopedUnsetEnv no_vbbs("VBBS");
    ScopedCurrentDir cwd(work.path());
    ASSERT_EQ(run_tool("nlconf", {"--buffer-lines", "78"}).status, 0);
    // Read from work, not through loaded, because cfg in home still holds the 77 written above.
    EXPECT_EQ(read_bytes(work.file("NETLOUPE.CFG")).size(), 166u);
}

TEST(Nlconf, Help) {
    const ToolRun run = run_tool("nlconf", {"--help"});
    EXPECT_EQ(run.status, 0);
    // rfind with position 0 can match only at the very start, so nothing may be printed before the
    // usage line.
    EXPECT_EQ(run.output.rfind("Usage: nlconf", 0), 0u) << run.output;
}
