// PKUNZIP.EXE archive name, run as the program is run: one entry out of an
// archive into the current directory, and nothing anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "support/network_host.h"
#include "support/non_regular_files.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"
#include "ziptool/extract_entry.h"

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
    void empty_work() {
        for (const std::string& left : directory_listing(work.path())) std::filesystem::remove(work.path() / left);
    }
};

// Two entries of the same name, and two whose names differ only in case.
struct Twins {
    const char* what;
    std::function<void(const std::string& archive)> make;
};
const Twins kTwins[] = {
    {"one name twice",
     [](const std::string& archive) {
         write_bytes(archive, raw_zip({{"P0000012.345", "first"}, {"P0000012.345", "second"}}));
     }},
    {"names differing in case",
     [](const std::string& archive) {
         make_zip(archive, {{"P0000012.345", "first", kEntryTime}, {"p0000012.345", "second", kEntryTime}});
     }},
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
        {{"-#", store.file("GOOD.ZIP"), "P0000012.345"}},
        {{"-#x", store.file("GOOD.ZIP"), "P0000012.345"}},
        {{"-#-1", store.file("GOOD.ZIP"), "P0000012.345"}},
        {{"-#0", store.file("GOOD.ZIP")}},
        {{"-#1", store.file("GOOD.ZIP"), "P0000012.345"}},   // there is no second entry
        {{"-#0", store.file("GOOD.ZIP"), "Q0000012.345"}},   // the first is another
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

// The entry meant is named by its place; a name two entries answer to is
// not enough on its own, so neither is ever taken for the other.
TEST_F(PkunzipTest, TwinEntriesAreToldApartByTheirPlace) {
    for (const Twins& twins : kTwins) {
        SCOPED_TRACE(twins.what);
        twins.make(archive);
        ScopedCurrentDir cwd(work.path());
        for (const auto& [index, content] : {std::pair{"-#0", "first"}, std::pair{"-#1", "second"}}) {
            empty_work();
            const ToolRun run = run_tool("PKUNZIP.EXE", {index, archive, "P0000012.345"});
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(directory_listing(work.path()), std::vector<std::string>{"P0000012.345"});
            EXPECT_EQ(read_text(work.file("P0000012.345")), content) << index;
        }
        empty_work();
        const ToolRun by_name = run_tool("PKUNZIP.EXE", {archive, "p0000012.345"});
        EXPECT_EQ(by_name.status, 1);
        EXPECT_TRUE(is_one_line_report(by_name, "PKUNZIP")) << by_name.output;
        EXPECT_NE(by_name.output.find("more than one"), std::string::npos) << by_name.output;
        EXPECT_TRUE(directory_listing(work.path()).empty());
    }
}

// A crafted size in the archive cannot make PKUNZIP write more than it says:
// the extraction stops there and fails, and no part of the file is left.
// The check is on the running total: a size given larger than one read
// (128 KiB against reads of 64 KiB) is caught as well as one smaller.
TEST_F(PkunzipTest, DataRunningPastTheSizeGivenIsRefused) {
    for (const std::uint32_t given : {100u, 128u * 1024}) {
        SCOPED_TRACE(given);
        write_size_lie(archive, 4 * 1024 * 1024, given);
        const ToolRun run = unzip("P0000012.345");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(is_one_line_report(run, "PKUNZIP")) << run.output;
        EXPECT_NE(run.output.find("larger than the " + std::to_string(given) + " bytes"), std::string::npos)
            << run.output;
        EXPECT_TRUE(directory_listing(work.path()).empty());
    }

    // The same data under its true size unpacks.
    write_size_lie(archive, 4 * 1024 * 1024, 4 * 1024 * 1024);
    ASSERT_EQ(unzip("P0000012.345").status, 0);
    EXPECT_EQ(std::filesystem::file_size(work.file("P0000012.345")), 4u * 1024 * 1024);
}

TEST(PkunzipRoom, AnEntryLeavesAMarginFree) {
    constexpr std::uint64_t MiB = 1024 * 1024;
    struct Case {
        std::uint64_t free_bytes, room;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3000, 1500}, Case{100 * MiB, 50 * MiB},
                          Case{128 * MiB, 64 * MiB}, Case{1000 * MiB, 936 * MiB}}) {
        EXPECT_EQ(ziptool::room_for_entry(c.free_bytes), c.room) << c.free_bytes;
    }
}

// An entry larger than the room the file system has for it is refused before
// anything is written.
TEST_F(PkunzipTest, EntryLargerThanTheRoomIsRefused) {
    make_zip(archive, {{"P0000012.345", std::string(2000, 'p'), kEntryTime}});
    ScopedCurrentDir cwd(work.path());
    struct Case {
        std::uint64_t free_bytes;
        bool fits;
    };
    // Room for 2000 bytes from 4000 free; 1999 short of it from 3998.
    for (const Case& c : {Case{3998, false}, Case{4000, true}, Case{0, false}}) {
        SCOPED_TRACE(c.free_bytes);
        empty_work();
        std::string error;
        EXPECT_EQ(ziptool::extract_entry(archive, {"P0000012.345"}, error, c.free_bytes), c.fits) << error;
        if (c.fits) {
            EXPECT_EQ(read_text(work.file("P0000012.345")), std::string(2000, 'p'));
        } else {
            EXPECT_NE(error.find("not enough free space"), std::string::npos) << error;
            EXPECT_TRUE(directory_listing(work.path()).empty());
        }
    }
}
