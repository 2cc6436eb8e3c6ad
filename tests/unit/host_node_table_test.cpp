// The node table: STATUS.NET records matched to the nodes of NET.x, and each
// node's waiting packets, loose and inside its zip archive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/node_packets.h"
#include "host/node_status.h"
#include "archive/zip_entries.h"
#include "support/network_host.h"
#include "support/packet_test.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

// A packet entry as text, for readable comparisons: "*P 120 @time/date".
std::string describe(const host::PacketEntry& p) {
    // The expression begins with a std::string so that the letter is appended as a character; with
    // a bare literal in front it would be added to a pointer.
    return std::string(p.in_zip ? "*" : "") + p.letter + " " + std::to_string(p.size) + " @" +
           std::to_string(p.dos_time) + "/" + std::to_string(p.dos_date);
}

// Keeps the order of the packets, so the tests that compare these lists check the order of finding
// as well as the contents.
std::vector<std::string> describe(const host::NodeEntry& node) {
    std::vector<std::string> out;
    for (const auto& p : node.packets) out.push_back(describe(p));
    return out;
}

// Fixture in which one temporary directory plays the network's packet directory. Tests put
// STATUS.NET, loose packets and archives there, then either load the whole table or search for a
// single node, and compare the packets as text.
class NodeTableTest : public PacketTest {
protected:
    host::NetworkSettings settings(std::vector<std::uint32_t> nodes) {
        return {net.path().string(), std::move(nodes), {}};
    }
    // The packets found for one node.
    host::NodeEntry packets_of(std::uint32_t number) {
        // Calls the packet search directly, without load_node_table, so tests that use this helper
        // need no STATUS.NET.
        host::NodeEntry node;
        node.node_number = number;
        host::find_node_packets(settings({number}), node);
        return node;
    }
    void put(const std::string& name, const std::string& bytes, std::int64_t mtime = 0) {
        // An mtime of 0 means that the file keeps the time at which it was written; such tests ask
        // stamp_of for the stamp they should expect.
        write_text(net.file(name), bytes);
        if (mtime != 0) set_mtime(net.file(name), mtime);
    }
    // " @time/date" of a file as the directory search stamps it.
    std::string stamp_of(const std::string& name) {
        // Takes the stamp from the platform's own directory search, so the expected text holds in
        // whatever time zone the tests run. For a file that is not there the result is a text that
        // no packet can match.
        const auto found = platform::find_files(net.path().string(), name);
        if (found.empty()) return "(missing)";
        return " @" + std::to_string(found[0].dos_time) + "/" + std::to_string(found[0].dos_date);
    }
    void put_zip(const std::string& name, const std::vector<RawZipEntry>& entries) {
        write_bytes(net.file(name), raw_zip(entries));
    }
    TempDir net;
};

TEST(PacketFileName, LetterAndTenDigits) {
    struct Case {
        char letter;
        std::uint32_t node;
        const char* expected;
    };
    // The node number is padded to ten digits and the dot goes before the last three: 12345 is
    // 0000012345, hence 0000012.345. Ten digits are just enough for the largest 32-bit number, and
    // the letter is not checked.
    const Case cases[] = {
        {'P', 12345, "P0000012.345"}, {'p', 12345, "P0000012.345"}, {'Z', 0, "Z0000000.000"},
        {'?', 4000100200u, "?4000100.200"}, {'A', 4294967295u, "A4294967.295"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::packet_file_name(c.letter, c.node), c.expected) << c.expected;
}

// A hub's packet directory read in one listing gives every node the packets
// that a search of its own finds: names in any case, loose files and
// archives mixed, nodes without packets, files of no node, skipped letters.
TEST_F(NodeTableTest, OneListingOfAHubGivesWhatEachNodesOwnSearchGives) {
    // Node numbers are multiples of 37, which leaves gaps between them. File sizes and times
    // depend on n, so a packet given to the wrong node changes the comparison instead of passing
    // unnoticed.
    std::vector<std::uint32_t> nodes;
    for (std::uint32_t n = 1; n <= 400; ++n) {
        nodes.push_back(n * 37);
        const std::string name = host::packet_file_name('P', n * 37);
        // Leaves 80 of the 400 nodes without files. The archive rule below is not affected,
        // because an n with remainder 1 by ten is never divisible by five.
        if (n % 5 == 0) continue;   // no packets
        put(n % 3 == 0 ? "p" + name.substr(1) : name, std::string(n, 'a'), 794581508 + n);
        if (n % 4 == 0) put("Q" + name.substr(1), std::string(2 * n, 'b'));
        if (n % 7 == 0) put("x" + name.substr(1), "skipped");
        if (n % 10 == 1)
            put_zip((n % 20 == 1 ? "z" : "Z") + name.substr(1),
                    {{"A" + name.substr(1), std::string(n, 'z')}, {"b" + name.substr(1), "second"}});
    }
    nodes.push_back(4294967295u);   // the largest number a node can have
    put("A4294967.295", "top");
    // Its digits make 9999999999, more than 32 bits can hold. It has to be left out and must not
    // wrap round to a smaller number that some node could have.
    put("P9999999.999", "beyond any node");
    put("P0000001.00", "short");
    put("README.TXT", "not a packet");
    fs::create_directory(net.path() / "D0000000.037");   // a directory of a node's name
    // The status file may be empty but has to exist, because loading the table ends the program
    // when it is missing.
    write_bytes(net.file("STATUS.NET"), {});

    const host::NodeTable table = host::load_node_table(settings(nodes));
    ASSERT_EQ(table.size(), nodes.size());
    std::size_t with_packets = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(nodes[i]);
        // The search for this one node is the reference, and the row of the table must agree with
        // it in packets, order and total.
        const host::NodeEntry alone = packets_of(nodes[i]);
        EXPECT_EQ(table[i].node_number, nodes[i]);
        EXPECT_EQ(describe(table[i]), describe(alone));
        EXPECT_EQ(table[i].pending_bytes, alone.pending_bytes);
        if (!alone.packets.empty()) ++with_packets;
    }
    // Keeps the loop from passing on empty lists: 400 nodes less the 80 without files, plus the
    // one with the largest number, make 321.
    EXPECT_EQ(with_packets, 321u);
    EXPECT_EQ(describe(table.back()), std::vector<std::string>{"A 3" + stamp_of("A4294967.295")});
}

TEST_F(NodeTableTest, StatusRecordsGiveTotalsAndDates) {
    // The date with the NUL is written as two literals because "\0501" in one would be read as the
    // octal escape \050 followed by a 1. The length of 6 is passed along so that the string does
    // not end at the NUL.
    Bytes status = status_file({
        {1001, 18734, 22950, "950307"},
        {77, 5, 6, "2405  "},        // trailing blanks are not part of the date
        {1001, 1, 1, "990101"},      // only the first record of a node counts
        {33412, 2210, 1876, std::string("24\0" "501", 6)},   // a NUL ends the field
        {4000100200u, 7, 8, "251231"},
    });
    status.resize(status.size() + 30, 0x11);   // a partial record at the end is no record
    write_bytes(net.file("STATUS.NET"), status);
    // The table follows the order of the node list and not that of the status file. Node 12 has no
    // record and gets zeros and an empty date, and 1001, listed twice, gets the same totals in
    // both places.
    const host::NodeTable table = host::load_node_table(settings({1001, 12, 77, 33412, 4000100200u, 1001}));

    struct Expected {
        std::uint32_t node, sent, received;
        const char* date;
    };
    const Expected expected[] = {
        {1001, 18734, 22950, "950307"}, {12, 0, 0, ""},        {77, 5, 6, "2405"},
        {33412, 2210, 1876, "24"},      {4000100200u, 7, 8, "251231"}, {1001, 18734, 22950, "950307"},
    };
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(table[i].node_number, e.node) << i;
        EXPECT_EQ(table[i].sent_total, e.sent) << e.node;
        EXPECT_EQ(table[i].received_total, e.received) << e.node;
        EXPECT_EQ(table[i].last_date, e.date) << e.node;
    }
}

TEST_F(NodeTableTest, ShortStatusFileHoldsNoRecords) {
    const Bytes record = status_record({5, 1, 2, "950101"});
    for (std::size_t size : {0, 1, 41}) {
        // Writes just the front of a good record. Even with 41 bytes, where the node number could
        // match, the totals must stay 0 and the date empty.
        write_bytes(net.file("STATUS.NET"), Bytes(record.begin(), record.begin() + static_cast<long>(size)));
        const host::NodeTable table = host::load_node_table(settings({5}));
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0].sent_total, 0u) << size;
        EXPECT_EQ(table[0].last_date, "") << size;
    }
}

TEST_F(NodeTableTest, MissingStatusFileEndsTheProgram) {
    // The packet directory exists but nothing was written to it, so the failure comes from the
    // missing file alone.
    const packet::Failure failure = fatal_failure_of([&] { host::load_node_table(settings({5})); });
    EXPECT_TRUE(says(failure, "Can't access " + net.path().string() + "\\STATUS.NET")) << failure.message;
}

TEST_F(NodeTableTest, StatusFileNameInAnyCaseAndAnEmptyNetwork) {
    write_bytes(net.file("status.net"), status_file({{5, 1, 2, "950101"}}));
    EXPECT_EQ(host::load_node_table(settings({5}))[0].sent_total, 1u);
    EXPECT_TRUE(host::load_node_table(settings({})).empty());
}

TEST_F(NodeTableTest, LoosePacketsOfTheNode) {
    const std::int64_t when = 1741349108;   // any time; the stamp comes from the directory search
    put("P0000012.345", std::string(120, 'p'), when);
    put("q0000012.345", std::string(7, 'q'), when);     // names on the disk in any case
    put("X0000012.345", "x");                           // X and Y are never listed
    put("Y0000012.345", "y");
    put("P0000099.999", "other node");
    put("P0000012.346", "other node");
    put("PP0000012.345", "not a node file");
    fs::create_directory(net.path() / "R0000012.345");   // a directory is no packet

    // The directory search reports the letter in upper case, so q0000012.345 is listed as Q. Both
    // packets were given the same time, which is why one stamp serves for both, and their sizes
    // add up to 120 + 7 = 127 bytes.
    const host::NodeEntry node = packets_of(12345);
    const std::string at = stamp_of("P0000012.345");
    EXPECT_EQ(describe(node), (std::vector<std::string>{"P 120" + at, "Q 7" + at}));
    EXPECT_EQ(node.pending_bytes, 127u);
}

TEST_F(NodeTableTest, ArchiveEntriesOfTheNode) {
    const std::uint16_t t = dos_time(13, 5, 8), d = dos_date(1995, 3, 7);
    // Entry names are matched by one letter and the node's ten digits, with or without the dot,
    // and a name with a directory part does not match. Unlike loose files, entries keep their
    // letter as stored, so the skipping of X, Y and Z applies to upper case and a small x is
    // listed.
    put_zip("Z0000012.345", {
        {"P0000012.345", std::string(300, 'a'), t, d},
        {"p0000012.345", std::string(10, 'b'), t, d},      // listed with its stored letter
        {"x0000012.345", "c", t, d},                       // X, Y and Z are tested as stored
        {"X0000012.345", "skipped"},
        {"Y0000012.345", "skipped"},
        {"Z0000012.345", "skipped"},
        {"P0000099.999", "another node's"},
        {"a/B0000012.345", "a directory part"},
        {"a\\C0000012.345", "a directory part"},
        {"LONGER0000012.345", "more than 14 characters"},
        {"D0000012.3450", "14 characters, other digits"},
        {"E00000123.45", std::string(5, 'e'), t, d},        // the digits without the dot
        {".0000012345", "no name before the dot"},
        {"", "no name"},
        {"F0000012.345", std::string(4, 'f'), 0, 0},
    });
    const host::NodeEntry node = packets_of(12345);
    const std::string at = " @" + std::to_string(t) + "/" + std::to_string(d);
    EXPECT_EQ(describe(node), (std::vector<std::string>{"*P 300" + at, "*p 10" + at, "*x 1" + at, "*E 5" + at,
                                                        "*F 4 @0/0"}));
    // The sum of the five entries listed, 300 + 10 + 1 + 5 + 4; the skipped ones add nothing.
    EXPECT_EQ(node.pending_bytes, 320u);
}

TEST_F(NodeTableTest, LooseAndZippedInTheOrderFound) {
    put("A0000012.345", "loose");
    // B is put before A in the archive to show that entries are not sorted. The zipped A has the
    // same name as the loose one, and both are listed: neither replaces the other.
    put_zip("Z0000012.345", {{"B0000012.345", "zipped"}, {"A0000012.345", "also zipped"}});
    put("Q0000012.345", "loose");
    EXPECT_EQ(describe(packets_of(12345)),
              (std::vector<std::string>{"A 5" + stamp_of("A0000012.345"), "Q 5" + stamp_of("Q0000012.345"), "*B 6 @0/0",
                                        "*A 11 @0/0"}));
}

// Each zipped packet knows its place in the central directory, which is how
// the archivers number entries, whatever order the local headers lie in.
TEST_F(NodeTableTest, ZippedPacketsKnowTheirPlaceInTheCentralDirectory) {
    const std::vector<RawZipEntry> entries = {
        {"P0000012.345", "a"}, {"X0000012.345", "skipped"}, {"p0000012.345", "b"}, {"A0000012.345", "c"}};
    // Collects the positions in list order. A loose packet has no place in an archive and carries
    // -1.
    auto indexes = [](const host::NodeEntry& node) {
        std::vector<std::int32_t> out;
        for (const host::PacketEntry& p : node.packets) out.push_back(p.zip_index);
        return out;
    };
    put("Q0000012.345", "loose");
    put_zip("Z0000012.345", entries);
    // The skipped X entry still uses up position 1, so the index counts the records of the archive
    // and not the packets listed.
    EXPECT_EQ(indexes(packets_of(12345)), (std::vector<std::int32_t>{-1, 0, 2, 3}));

    // The same archive with its central records in reverse order (each is 46
    // bytes and a 12-character name): the walk lists the local order still.
    Bytes reversed = raw_zip(entries);
    // The central directory lies before the 22-byte end record. Four records of 46 + 12 = 58 bytes
    // take 232 bytes, so it starts 254 bytes before the end. Swapping the records in place works
    // because all four names have the same length.
    const std::size_t record = 46 + 12, directory = reversed.size() - 22 - entries.size() * record;
    for (std::size_t i = 0; i < entries.size() / 2; ++i)
        std::swap_ranges(reversed.begin() + directory + i * record, reversed.begin() + directory + (i + 1) * record,
                         reversed.begin() + directory + (entries.size() - 1 - i) * record);
    write_bytes(net.file("Z0000012.345"), reversed);
    const host::NodeEntry node = packets_of(12345);
    EXPECT_EQ(describe(node), (std::vector<std::string>{"Q 5" + stamp_of("Q0000012.345"), "*P 1 @0/0", "*p 1 @0/0",
                                                        "*A 1 @0/0"}));
    // After the reversal P is at position 3, p at 1 and A at 0, while the list keeps the order of
    // the local headers. An index taken by counting during the walk would give 0, 2, 3 again.
    EXPECT_EQ(indexes(node), (std::vector<std::int32_t>{-1, 3, 1, 0}));
}

TEST_F(NodeTableTest, ArchiveWrittenByLibzipIsWalkedWhole) {
    // An archive from a real zip library, as a check against the handmade ones. The sizes listed
    // are those of the contents, and 70000 does not fit in 16 bits. The total is 5000 + 5 + 70000.
    make_zip(net.file("Z0000000.077"), {{"P0000000.077", std::string(5000, 'x'), 1741349108, true},
                                        {"Q0000000.077", "short", 1741349108, false},
                                        {"R0000000.077", std::string(70000, 'y'), 1741349108, true}});
    const host::NodeEntry node = packets_of(77);
    ASSERT_EQ(node.packets.size(), 3u);
    EXPECT_EQ(node.packets[2].size, 70000u);
    EXPECT_EQ(node.pending_bytes, 75005u);
}

TEST_F(NodeTableTest, EntriesWithDataDescriptorsTakeTheirSizesFromTheCentralDirectory) {
    // The last value of an entry asks for a data descriptor. An entry without one stands between
    // two with one, so the walk has to find the next header correctly after both kinds.
    put_zip("Z0000012.345", {
        {"P0000012.345", std::string(40, 'a'), 1, 2, true},
        {"Q0000012.345", std::string(50, 'b'), 3, 4, false},
        {"R0000012.345", std::string(60, 'c'), 5, 6, true},
    });
    EXPECT_EQ(describe(packets_of(12345)), (std::vector<std::string>{"*P 40 @1/2", "*Q 50 @3/4", "*R 60 @5/6"}));
}

TEST_F(NodeTableTest, DamagedArchiveKeepsTheEntriesBeforeTheDamage) {
    const std::vector<RawZipEntry> entries = {
        {"P0000012.345", std::string(40, 'a')},
        {"Q0000012.345", std::string(50, 'b')},
        {"R0000012.345", std::string(60, 'c'), 0, 0, true},
    };
    const Bytes whole = raw_zip(entries);
    // A local header has 30 bytes, followed by the 12-character name and the data. The second
    // entry therefore starts at 30 + 12 + 40 = 82 and the third at 82 + 92 = 174.
    const std::size_t second = 30 + 12 + 40, third = second + 30 + 12 + 50;
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> expected;
    };
    auto cut = [&](std::size_t n) { return Bytes(whole.begin(), whole.begin() + n); };
    auto spoiled = [&](std::size_t at) {
        Bytes b = whole;
        b[at] = 'X';
        return b;
    };
    auto huge_size = [&] {
        Bytes b = whole;
        // The compressed size sits at offset 18 of the local header and is what the walk steps
        // over. The uncompressed size behind it is left alone, so the entry itself is still listed
        // with 50 bytes and the walk ends after it.
        b[second + 18] = b[second + 19] = b[second + 20] = b[second + 21] = 0xFF;   // compressed size
        return b;
    };
    // An entry is listed once its header and name are read in full: cuts at 29 and 35 bytes fall
    // inside the first header and name, so nothing is listed. The two spoiled signatures stop the
    // walk at that entry. None of these cases ends the program.
    const Case cases[] = {
        {"whole", whole, {"*P 40 @0/0", "*Q 50 @0/0", "*R 60 @0/0"}},
        {"empty file", {}, {}},
        {"cut in the first header", cut(29), {}},
        {"cut in the first name", cut(35), {}},
        {"cut in the second header", cut(second + 10), {"*P 40 @0/0"}},
        // Without its central directory an entry with a data descriptor has no sizes.
        {"cut before the central directory", cut(third + 30 + 12 + 60 + 16), {"*P 40 @0/0", "*Q 50 @0/0"}},
        {"second signature spoiled", spoiled(second), {"*P 40 @0/0"}},
        {"third signature spoiled", spoiled(third + 1), {"*P 40 @0/0", "*Q 50 @0/0"}},
        {"a size past the end of the file", huge_size(), {"*P 40 @0/0", "*Q 50 @0/0"}},
        {"no zip at all", Bytes(500, 'P'), {}},
    };
    for (const Case& c : cases) {
        write_bytes(net.file("Z0000012.345"), c.bytes);
        EXPECT_EQ(describe(packets_of(12345)), c.expected) << c.what;
    }
}

// Root may read any file, so then the walk runs in a child as an ordinary user.
TEST_F(NodeTableTest, ArchiveThatCannotBeOpenedEndsTheProgram) {
    put_zip("Z0000012.345", {{"P0000012.345", "a"}});
    fs::permissions(net.path() / "Z0000012.345", fs::perms::none);
    // The directory stays open for reading and passing through by other users, so the child below
    // can list it and reach the archive. The refusal then comes from the file, which nobody but
    // root may open.
    fs::permissions(net.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                    fs::perms::group_read | fs::perms::others_read);
    const std::string expected = "Can't access " + net.path().string() + "\\Z0000012.345";
    // Gives its answer as a bool, without test assertions, because in the child a recorded failure
    // would be lost with the process.
    auto walk_ends_the_program = [&] {
        try {
            packets_of(12345);
        } catch (const packet::Failure& failure) {
            return failure.status == 255 && failure.message == expected;
        }
        return false;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(walk_ends_the_program()) << expected;
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, since after setuid the process would no longer have the
        // right to do so. The child leaves through _exit, which skips the normal shutdown, so it
        // does not go on with the test run or clean up what belongs to the parent.
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && walk_ends_the_program();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checks for a normal exit as well as for status 0, so a child killed by a signal does not
    // pass.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as user 65534: " << expected;
}

TEST_F(NodeTableTest, TableHoldsEachNodesPackets) {
    write_bytes(net.file("STATUS.NET"), status_file({{1, 1, 1, "250101"}}));
    put("P0000000.001", std::string(2048, 'a'));
    put("P0000000.002", std::string(1023, 'b'));
    put_zip("Z0000000.002", {{"A0000000.002", std::string(1, 'c')}});
    // The list order 2, 3, 1 differs from the number order, so the rows show that packets go by
    // node and not by position. Node 2 adds a loose packet of 1023 bytes and a zipped one of 1
    // byte to 1024.
    const host::NodeTable table = host::load_node_table(settings({2, 3, 1}));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].packet_count(), 2);
    EXPECT_EQ(table[0].pending_bytes, 1024u);
    EXPECT_EQ(table[1].packet_count(), 0);
    EXPECT_EQ(table[2].packet_count(), 1);
    EXPECT_EQ(table[2].pending_bytes, 2048u);
}

// Walks of arbitrary bytes end, and never read outside the file: every
// prefix of an archive, and archives whose length fields were changed.
TEST_F(NodeTableTest, WalkOfAnyBytesEnds) {
    const Bytes whole = raw_zip({{"P0000012.345", std::string(40, 'a'), 0, 0, true},
                                 {"Q0000012.345", std::string(50, 'b')},
                                 {"R0000012.345", std::string(60, 'c'), 0, 0, true}});
    const std::string path = net.file("Z0000012.345");
    auto walk = [&](const Bytes& bytes) {
        write_bytes(path, bytes);
        archive::ZipArchive archive;
        // Opening must succeed whatever the bytes are, an empty file included; damage just ends
        // the reading of entries.
        EXPECT_TRUE(archive.open(path));
        // The archive has three entries, so reaching ten means that the walk goes round in
        // circles. The assertion then leaves the lambda, which ends this walk and lets the others
        // run.
        int entries = 0;
        while (archive.read_zip_entry()) ASSERT_LT(++entries, 10);
    };
    for (std::size_t n = 0; n <= whole.size(); ++n) walk(Bytes(whole.begin(), whole.begin() + n));
    for (std::size_t at = 0; at < whole.size(); ++at) {
        // Replaces one byte at a time with values at the edges: zero, one, the largest positive
        // signed byte and all bits set. In length fields these give empty, slightly wrong and huge
        // sizes.
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
            Bytes b = whole;
            b[at] = value;
            walk(b);
        }
    }
}

}  // namespace
