// PKUNZIP.EXE archive name, run as the program is run: one entry out of an
// archive into the current directory, and nothing anywhere else.
#include <gtest/gtest.h>

#include "support/special_files.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace {

constexpr std::int64_t kEntryTime = 1700000000;   // an even second, as zip entries keep them

class PkunzipTest : public ::testing::Test {
protected:
    TempDir store;                        // where the archives are
    TempDir work;                         // the current directory of the runs
    std::string archive = store.file("Z0000012.345");

    ToolRun unzip(const std::string& name) {
        ScopedCurrentDir cwd(work.path());
        return run_tool("PKUNZIP.EXE", {archive, name});
    }
};

}  // namespace

TEST_F(PkunzipTest, ExtractsTheEntryMatchedWithoutRegardToCase) {
    struct Case {
        const char* what;
        std::vector<NewZipEntry> entries;
        std::string name;
        std::string expected_content;
    };
    const Case cases[] = {
        {"stored in lower case", {{"p0000012.345", "lower", kEntryTime}}, "P0000012.345", "lower"},
        {"asked for in lower case", {{"P0000012.345", "upper", kEntryTime}}, "p0000012.345", "upper"},
        {"the second entry",
         {{"A0000012.345", "other", kEntryTime}, {"P0000012.345", "second", kEntryTime, false}}, "P0000012.345",
         "second"},
        // A directory stored with the entry is not part of its name here...
        {"stored in a folder", {{"OUT/P0000012.345", "in a folder", kEntryTime}}, "P0000012.345", "in a folder"},
        // ...but a whole-name match comes first.
        {"a whole name before one in a folder",
         {{"OUT/P0000012.345", "in a folder", kEntryTime}, {"p0000012.345", "top", kEntryTime}}, "P0000012.345",
         "top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& left : directory_listing(work.path())) std::filesystem::remove(work.path() / left);
        make_zip(archive, c.entries);
        const ToolRun run = unzip(c.name);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(directory_listing(work.path()), std::vector<std::string>{c.name});
        EXPECT_EQ(read_text(work.file(c.name)), c.expected_content) << c.name;
        EXPECT_EQ(mtime_of(work.file(c.name)), kEntryTime);
    }
}

TEST_F(PkunzipTest, EntryTimeBecomesTheFilesTime) {
    for (std::int64_t t : {std::int64_t{315532800 + 86400}, std::int64_t{1234567890}, std::int64_t{2000000000}}) {
        make_zip(archive, {{"P0000012.345", "x", t}});
        ASSERT_EQ(unzip("P0000012.345").status, 0);
        // The archive keeps two-second steps.
        EXPECT_EQ(mtime_of(work.file("P0000012.345")), t - t % 2) << t;
    }
}

TEST_F(PkunzipTest, NeverWritesOutsideTheCurrentDirectory) {
    make_zip(archive, {{"../EVIL", "escaped", kEntryTime}, {"P0000012.345", "fine", kEntryTime}});
    for (const std::string name : {"../EVIL", "..\\EVIL", "sub/P0000012.345", "..", ".", "", "a..b/../EVIL"}) {
        const ToolRun run = unzip(name);
        EXPECT_NE(run.status, 0) << name;
        EXPECT_TRUE(is_one_line_report(run, "PKUNZIP")) << name << ": " << run.output;
        EXPECT_TRUE(directory_listing(work.path()).empty()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(work.path().parent_path() / "EVIL"));

    // An entry stored with a path that climbs out lands in the current
    // directory under the name asked for.
    ASSERT_EQ(unzip("EVIL").status, 0);
    EXPECT_EQ(directory_listing(work.path()), std::vector<std::string>{"EVIL"});
    EXPECT_EQ(read_text(work.file("EVIL")), "escaped");
    EXPECT_FALSE(std::filesystem::exists(work.path().parent_path() / "EVIL"));
}

TEST_F(PkunzipTest, FailuresReportOneLineAndLeaveNoFile) {
    make_zip(store.file("GOOD.ZIP"), {{"P0000012.345", "some text that is stored as it is", kEntryTime, false}});
    // The same archive with one byte of the stored data changed: its CRC no longer matches.
    Bytes damaged = read_bytes(store.file("GOOD.ZIP"));
    const std::string needle = "stored as it is";
    auto at = std::search(damaged.begin(), damaged.end(), needle.begin(), needle.end());
    ASSERT_NE(at, damaged.end());
    *at = 'S';
    write_bytes(store.file("DAMAGED.ZIP"), damaged);
    write_text(store.file("GARBAGE.ZIP"), "this is not a zip archive at all");

    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{store.file("MISSING.ZIP"), "P0000012.345"}},
        {{store.file("GOOD.ZIP"), "Q0000012.345"}},
        {{store.file("DAMAGED.ZIP"), "P0000012.345"}},
        {{store.file("GARBAGE.ZIP"), "P0000012.345"}},
        {{store.file("GOOD.ZIP")}},
        {{store.file("GOOD.ZIP"), "P0000012.345", "extra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ScopedCurrentDir cwd(work.path());
        const ToolRun run = run_tool("PKUNZIP.EXE", c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(is_one_line_report(run, "PKUNZIP")) << run.output;
        EXPECT_TRUE(directory_listing(work.path()).empty());
    }
}

// An archive that is no regular file is refused at once, not read without end.
TEST_F(PkunzipTest, SpecialFileAsTheArchiveIsRefusedAtOnce) {
    for (SpecialFile kind : kSpecialFiles) {
        SCOPED_TRACE(describe(kind));
        ASSERT_TRUE(make_special_file(archive, kind));
        const ToolRun run = unzip("P0000012.345");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(is_one_line_report(run, "PKUNZIP")) << run.output;
        EXPECT_TRUE(directory_listing(work.path()).empty());
    }
}

TEST_F(PkunzipTest, ArchivePathIsADosPath) {
    std::filesystem::create_directories(store.path() / "net1");
    make_zip(store.file("net1/z0000012.345"), {{"P0000012.345", "via a drive", kEntryTime}});
    ScopedEnv drive("NETLOUPE_DRIVE_C", store.path().string());
    ScopedCurrentDir cwd(work.path());
    const ToolRun run = run_tool("PKUNZIP.EXE", {"C:\\NET1\\Z0000012.345", "P0000012.345"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(read_text(work.file("P0000012.345")), "via a drive");
}
