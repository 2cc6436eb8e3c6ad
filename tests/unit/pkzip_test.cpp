// PKZIP.EXE -u archive file, run as the program is run: the one entry
// freshened or added, everything else in the archive left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/network_host.h"
#include "support/non_regular_files.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kEntryTime = 1700000000;   // an even second, as zip entries keep them

class PkzipTest : public ::testing::Test {
protected:
    TempDir store;
    std::string archive = store.file("Z0000012.345");
    std::string packet = store.file("P0000012.345");

    // An archive of three entries, the packet's in the middle, and the packet
    // file with new content stamped `packet_time`.
    void set_up(const std::string& stored_name, std::int64_t packet_time) {
        make_zip(archive, {{"A0000012.345", std::string(3000, 'a'), kEntryTime - 100},
                           {stored_name, "old packet", kEntryTime},
                           {"B0000012.345", "stored, not deflated", kEntryTime - 200, false}});
        write_text(packet, "new packet");
        set_mtime(packet, packet_time);
    }

    ToolRun update(const std::string& file) { return run_tool("PKZIP.EXE", {"-u", archive, file}); }
};

}  // namespace

TEST_F(PkzipTest, NewerFileReplacesItsEntryAndNothingElse) {
    set_up("P0000012.345", kEntryTime + 60);
    const std::vector<ZipEntryState> before = zip_contents(archive);
    ASSERT_EQ(before.size(), 3u);

    const ToolRun run = update(packet);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");

    const std::vector<ZipEntryState> after = zip_contents(archive);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);   // byte for byte, compressed data included
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[1].name, "P0000012.345");   // no directory part, though a full path was given
    EXPECT_EQ(after[1].content, "new packet");
    EXPECT_EQ(after[1].mtime, kEntryTime + 60);
    // Only the archive is left in its directory: no temporary files.
    EXPECT_EQ(directory_listing(store.path()), (std::vector<std::string>{"P0000012.345", "Z0000012.345"}));
}

TEST_F(PkzipTest, OnlyANewerFileIsPutIn) {
    struct Case {
        std::int64_t packet_time;
        bool replaced;
    };
    // The entry keeps two-second steps: one second later is the same time to it.
    const Case cases[] = {{kEntryTime - 10, false}, {kEntryTime, false}, {kEntryTime + 1, false},
                          {kEntryTime + 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "packet " << c.packet_time - kEntryTime << " s after the entry");
        set_up("P0000012.345", c.packet_time);
        const Bytes before = read_bytes(archive);
        const ToolRun run = update(packet);
        if (c.replaced) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(zip_contents(archive)[1].content, "new packet");
        } else {
            // Said, and with a failing status: the caller's changes are not in the archive.
            EXPECT_EQ(run.status, 12);
            EXPECT_TRUE(is_one_line_report(run, "PKZIP")) << run.output;
            EXPECT_EQ(read_bytes(archive), before);
            EXPECT_EQ(directory_listing(store.path()), (std::vector<std::string>{"P0000012.345", "Z0000012.345"}));
        }
    }
}

// The entry named by its place is the one the caller unpacked: it is
// replaced whatever the times, the same second as the entry, a second save
// within its two-second step, or an entry stamped ahead of the file. The name
// alone keeps "only when newer" for the same times.
TEST_F(PkzipTest, EntryNamedByItsPlaceIsReplacedWhateverTheTimes) {
    const std::int64_t offsets[] = {-100000, -10, -1, 0, 1, 2, 60};
    for (const std::int64_t offset : offsets) {
        SCOPED_TRACE(testing::Message() << "packet " << offset << " s after the entry");
        set_up("P0000012.345", kEntryTime + offset);
        const std::vector<ZipEntryState> before = zip_contents(archive);
        const ToolRun run = run_tool("PKZIP.EXE", {"-u", "-#1", archive, packet});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        const std::vector<ZipEntryState> after = zip_contents(archive);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[2], before[2]);
        EXPECT_EQ(after[1].content, "new packet");
        EXPECT_EQ(directory_listing(store.path()), (std::vector<std::string>{"P0000012.345", "Z0000012.345"}));

        // Saved again within the same two seconds: replaced again.
        write_text(packet, "newer packet");
        set_mtime(packet, kEntryTime + offset);
        ASSERT_EQ(run_tool("PKZIP.EXE", {"-u", "-#1", archive, packet}).status, 0);
        EXPECT_EQ(zip_contents(archive)[1].content, "newer packet");

        // The same bytes once more (a packet viewed and left as it was): the
        // archive keeps every byte.
        const Bytes unchanged = read_bytes(archive);
        set_mtime(packet, kEntryTime + offset + 3600);
        ASSERT_EQ(run_tool("PKZIP.EXE", {"-u", "-#1", archive, packet}).status, 0);
        EXPECT_EQ(read_bytes(archive), unchanged);
    }
}

TEST_F(PkzipTest, HelpTellsBothRules) {
    const ToolRun run = run_tool("PKZIP.EXE", {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("usage: PKZIP.EXE -u [-#index] archive file"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("only when the file is newer"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("whatever the times"), std::string::npos) << run.output;
}

TEST_F(PkzipTest, EntryIsMatchedWithoutRegardToCaseOrFolder) {
    for (const std::string stored : {"p0000012.345", "NODE/p0000012.345"}) {
        set_up(stored, kEntryTime + 60);
        ASSERT_EQ(update(packet).status, 0) << stored;
        const std::vector<ZipEntryState> after = zip_contents(archive);
        ASSERT_EQ(after.size(), 3u) << stored;
        EXPECT_EQ(after[1].name, "P0000012.345") << stored;
        EXPECT_EQ(after[1].content, "new packet") << stored;
    }
}

// Archives written by other programs: local headers with extra fields (as
// Info-ZIP writes its time and owner fields) and entries streamed with data
// descriptors. Each other entry's local bytes must come through whole, in
// their place, whether the packet's entry is replaced or added.
TEST_F(PkzipTest, OtherEntriesKeepEveryByteWhateverWroteThem) {
    // Info-ZIP's fields: times in the local header, the modification time
    // alone in the central record, and the owner in both.
    const std::string owner =
        std::string("ux\x0b\x00\x01\x04", 6) + std::string(4, '\0') + "\x04" + std::string(4, '\0');
    const std::string unix_extra = std::string("UT\x09\x00\x03", 5) + std::string(8, '\x01') + owner;
    const std::string central_extra = std::string("UT\x05\x00\x03", 5) + std::string(4, '\x01') + owner;
    const std::uint16_t time = (10 << 11) | (30 << 5), date = (43 << 9) | (11 << 5) | 14;   // 14 Nov 2023 10:30
    const RawZipEntry a{"A0000012.345", std::string(300, 'a'), time, date, false, unix_extra, central_extra};
    const RawZipEntry b{"B0000012.345", "streamed", time, date, true};
    const RawZipEntry c{"C0000012.345", "streamed with extra", time, date, true, unix_extra, central_extra};
    // What an entry's local part is on its own: header, name, extra, data, descriptor.
    auto local_bytes = [](const RawZipEntry& e) {
        const Bytes alone = raw_zip({e});
        return std::string(alone.begin(), alone.begin() + 30 + e.name.size() + e.extra.size() + e.data.size() +
                                              (e.descriptor ? 16 : 0));
    };
    struct Case {
        const char* what;
        std::vector<RawZipEntry> entries;
        std::vector<std::string> names_after;
    };
    const Case cases[] = {
        {"replaced in the middle",
         {a, {"p0000012.345", "old packet", time, date, true, unix_extra}, b, c},
         {"A0000012.345", "P0000012.345", "B0000012.345", "C0000012.345"}},
        {"added at the end", {a, b, c}, {"A0000012.345", "B0000012.345", "C0000012.345", "P0000012.345"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write_bytes(archive, raw_zip(k.entries));
        write_text(packet, "new packet");
        set_mtime(packet, kEntryTime);
        const ToolRun run = update(packet);
        ASSERT_EQ(run.status, 0) << run.output;

        const Bytes after_bytes = read_bytes(archive);
        const std::string after(after_bytes.begin(), after_bytes.end());
        std::size_t at = 0;
        for (const RawZipEntry& e : {a, b, c}) {
            const std::size_t found = after.find(local_bytes(e), at);
            EXPECT_NE(found, std::string::npos) << e.name << " changed or moved before the entry ahead of it";
            if (found != std::string::npos) at = found;
        }
        const std::vector<ZipEntryState> listed = zip_contents(archive);
        std::vector<std::string> names;
        for (const ZipEntryState& e : listed) names.push_back(e.name);
        EXPECT_EQ(names, k.names_after);
        for (const ZipEntryState& e : listed) {
            if (e.name == "P0000012.345") {
                EXPECT_EQ(e.content, "new packet");
            }
        }
    }
}

// An archive the splice does not take (bytes after its end record, as some
// tools leave them) is rewritten by the archive library from a copy held in
// memory, whether the file replaces an entry or is added.
TEST_F(PkzipTest, ArchiveOfAnotherFormIsRewrittenWhole) {
    struct Case {
        const char* file;
        std::size_t entries;
    };
    for (const Case& c : {Case{"P0000012.345", 3}, Case{"N0000012.345", 4}}) {
        SCOPED_TRACE(c.file);
        set_up("P0000012.345", kEntryTime + 60);
        std::ofstream(archive, std::ios::binary | std::ios::app) << "bytes after the end record";
        const std::string file = store.file(c.file);
        if (file != packet) fs::rename(packet, file);

        const ToolRun run = update(file);
        ASSERT_EQ(run.status, 0) << run.output;

        const std::vector<ZipEntryState> after = zip_contents(archive);
        ASSERT_EQ(after.size(), c.entries);
        EXPECT_EQ(after[0].content, std::string(3000, 'a'));
        EXPECT_EQ(after[2].content, "stored, not deflated");
        EXPECT_EQ(after[c.entries == 3 ? 1 : 3].content, "new packet");
        EXPECT_EQ(directory_listing(store.path()), (std::vector<std::string>{c.file, "Z0000012.345"}));
        fs::remove(file);
    }
}

// A damaged archive that the archive library still opens: the first entry's
// local header broken, and its central record's name cut to three bytes
// with the rest of it taken for a comment. PKZIP.EXE adds the file or says
// in one line why not; it is never ended by a signal (the library freed a
// buffer it had been lent after such a rewrite).
TEST_F(PkzipTest, DamagedArchiveIsUpdatedOrRefusedInOneLine) {
    const Bytes demo = message_bytes(TestMessage{.text = "zipped\r\n"});
    make_zip(archive, {{"p0000001.001", "lower", kEntryTime},
                       {"DEMO.PKT", std::string(demo.begin(), demo.end()), kEntryTime},
                       {"../ESCAPE", "out", kEntryTime}});
    Bytes damaged = read_bytes(archive);
    damaged[2] = 0x06;   // "PK\3\4" no more
    const std::string central_signature = "PK\1\2";
    const auto central = std::search(damaged.begin(), damaged.end(), central_signature.begin(), central_signature.end());
    ASSERT_NE(central, damaged.end());
    central[28] = 3;   // name length: 12 -> 3
    central[32] = 9;   // comment length: 0 -> 9
    write_bytes(archive, damaged);
    write_text(packet, "new packet");
    set_mtime(packet, kEntryTime + 60);

    const ToolRun run = update(packet);
    ASSERT_LT(run.status, 128) << "ended by a signal: " << run.output;
    if (run.status == 0) {
        // The damage stays (the library keeps the entries it was not asked to
        // change as they are); the file is there to be read back.
        int error = 0;
        zip_t* updated = zip_open(archive.c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(updated, nullptr);
        const zip_int64_t index = zip_name_locate(updated, "P0000012.345", 0);
        ASSERT_GE(index, 0);
        EXPECT_EQ(read_entry(updated, static_cast<zip_uint64_t>(index), 0), "new packet");
        zip_discard(updated);
    } else {
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_EQ(read_bytes(archive), damaged);
    }
    EXPECT_EQ(directory_listing(store.path()), (std::vector<std::string>{"P0000012.345", "Z0000012.345"}));
}

TEST_F(PkzipTest, FileWithoutAnEntryIsAdded) {
    set_up("Q0000012.345", kEntryTime);
    ASSERT_EQ(update(packet).status, 0);
    const std::vector<ZipEntryState> after = zip_contents(archive);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1].content, "old packet");
    EXPECT_EQ(after[3].name, "P0000012.345");
    EXPECT_EQ(after[3].content, "new packet");
    EXPECT_EQ(after[3].mtime, kEntryTime);
}

TEST_F(PkzipTest, MissingArchiveIsCreated) {
    write_text(packet, "only packet");
    set_mtime(packet, kEntryTime);
    ASSERT_EQ(update(packet).status, 0);
    const std::vector<ZipEntryState> after = zip_contents(archive);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].name, "P0000012.345");
    EXPECT_EQ(after[0].content, "only packet");
}

TEST_F(PkzipTest, ArchiveKeepsItsPermissions) {
    set_up("P0000012.345", kEntryTime + 60);
    ASSERT_EQ(chmod(archive.c_str(), 0640), 0);
    ASSERT_EQ(update(packet).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(PkzipTest, PathsAreDosPaths) {
    std::filesystem::create_directories(store.path() / "net1");
    archive = store.file("net1/z0000012.345");
    set_up("P0000012.345", kEntryTime + 60);
    ScopedEnv drive("NETLOUPE_DRIVE_C", store.path().string());
    ScopedCurrentDir cwd(store.path());
    const ToolRun run = run_tool("PKZIP.EXE", {"-u", "C:\\NET1\\Z0000012.345", "p0000012.345"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<ZipEntryState> after = zip_contents(archive);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].name, "p0000012.345");   // the name as given
    EXPECT_EQ(after[1].content, "new packet");
}

TEST_F(PkzipTest, FailuresReportOneLineAndLeaveTheArchiveAlone) {
    set_up("P0000012.345", kEntryTime + 60);
    write_text(store.file("GARBAGE.ZIP"), "this is not a zip archive at all");
    struct Case {
        std::vector<std::string> args;
        std::string archive;
    };
    const Case cases[] = {
        {{"-u", archive, store.file("MISSING.PKT")}, archive},
        {{"-u", store.file("GARBAGE.ZIP"), packet}, store.file("GARBAGE.ZIP")},
        {{"-u", archive, store.path().string()}, archive},   // a directory, not a file
        {{"-a", archive, packet}, archive},
        {{"-u", archive}, archive},
        {{"-u", "-#", archive, packet}, archive},
        {{"-u", "-#1x", archive, packet}, archive},
        {{"-u", "-#0", archive, packet}, archive},   // entry 0 is another packet's
        {{"-u", "-#3", archive, packet}, archive},   // no fourth entry to freshen, and none added
        {{"-u", "-#0", store.file("MISSING.ZIP"), packet}, store.file("MISSING.ZIP")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Bytes before = read_bytes(c.archive);
        const auto listing = directory_listing(store.path());
        const ToolRun run = run_tool("PKZIP.EXE", c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(is_one_line_report(run, "PKZIP")) << run.output;
        EXPECT_EQ(read_bytes(c.archive), before);
        EXPECT_EQ(directory_listing(store.path()), listing);
    }
}

// Two entries of one name, or of names that differ only in case: the one
// named by its place is freshened and keeps its stored name, the other keeps
// every byte, and the archive still reads clean to the system's unzip, whether
// the archive is spliced or rewritten by the archive library. The name alone
// is refused.
TEST_F(PkzipTest, TwinEntriesUpdateOnlyTheOneNamedByItsPlace) {
    struct Case {
        const char* what;
        std::string second_name;
        bool rewritten;   // bytes after the end record: the archive library rewrites it
    };
    const Case cases[] = {
        {"one name twice", "P0000012.345", false},
        {"names differing in case", "p0000012.345", false},
        {"one name twice, rewritten", "P0000012.345", true},
        {"names differing in case, rewritten", "p0000012.345", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t time = dos_time(10, 30, 0), date = dos_date(2023, 11, 14);
        const RawZipEntry first{"P0000012.345", "first packet", time, date};
        write_bytes(archive, raw_zip({first, {c.second_name, "second packet", time, date},
                                      {"B0000012.345", "other", time, date}}));
        if (c.rewritten) std::ofstream(archive, std::ios::binary | std::ios::app) << "bytes after the end record";
        write_text(packet, "new packet");
        set_mtime(packet, kEntryTime);
        const Bytes before_bytes = read_bytes(archive);
        const std::vector<ZipEntryState> before = zip_contents(archive, false);
        ASSERT_EQ(before.size(), 3u);

        const ToolRun by_name = update(packet);
        EXPECT_EQ(by_name.status, 1);
        EXPECT_TRUE(is_one_line_report(by_name, "PKZIP")) << by_name.output;
        EXPECT_EQ(read_bytes(archive), before_bytes);

        const ToolRun run = run_tool("PKZIP.EXE", {"-u", "-#1", archive, packet});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<ZipEntryState> after = zip_contents(archive, false);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[2], before[2]);
        EXPECT_EQ(after[1].name, c.second_name);
        EXPECT_EQ(after[1].content, "new packet");
        if (!c.rewritten) {
            // The first entry's local header and data stand where they stood.
            const std::size_t first_local = 30 + first.name.size() + first.data.size();
            const Bytes after_bytes = read_bytes(archive);
            ASSERT_GE(after_bytes.size(), first_local);
            EXPECT_TRUE(std::equal(before_bytes.begin(), before_bytes.begin() + first_local, after_bytes.begin()));
        }
        EXPECT_EQ(std::system(("unzip -tq '" + archive + "' >/dev/null 2>&1").c_str()), 0);
        EXPECT_EQ(directory_listing(store.path()), (std::vector<std::string>{"P0000012.345", "Z0000012.345"}));
    }
}

// Neither the archive nor the file to put in is read unless it is a regular
// file: a FIFO or a device is refused at once and left as it is.
TEST_F(PkzipTest, SpecialFilesAreRefusedAtOnce) {
    set_up("P0000012.345", kEntryTime + 60);
    const std::string special = store.file("SPECIAL");
    for (SpecialFile kind : kSpecialFiles) {
        for (const bool as_archive : {true, false}) {
            SCOPED_TRACE(std::string(describe(kind)) + (as_archive ? " as the archive" : " as the file"));
            ASSERT_TRUE(make_special_file(special, kind));
            const Bytes archive_before = read_bytes(archive);
            const auto listing = directory_listing(store.path());
            const ToolRun run =
                run_tool("PKZIP.EXE", {"-u", as_archive ? special : archive, as_archive ? packet : special});
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_TRUE(is_one_line_report(run, "PKZIP")) << run.output;
            EXPECT_EQ(read_bytes(archive), archive_before);
            EXPECT_EQ(directory_listing(store.path()), listing);
            EXPECT_EQ(fs::symlink_status(special).type(), kind == SpecialFile::fifo ? fs::file_type::fifo
                                                          : kind == SpecialFile::directory ? fs::file_type::directory
                                                                                           : fs::file_type::symlink);
        }
    }
}
