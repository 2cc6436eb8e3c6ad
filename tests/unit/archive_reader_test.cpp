// Entries of a node's archive read into memory: each archive read once for
// all its entries, entries past the 16-bit count of a 64-bit archive read like
// the others, and an entry refused when it is larger than it says or than the
// free memory allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_member.h"
#include "archive/zip_entries.h"
#include "cli/command_line.h"
#include "support/inspection.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace {

constexpr std::int64_t kEntryTime = 1700000000;

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string text_of(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? as_text(*bytes) : "(none)";
}

}  // namespace

// One reader over every entry of an archive reads the archive's directory
// once; once the archive is changed on the disk it is read again, and what
// is read is the new content.
TEST(ArchiveReader, ReadsAnArchiveOnceForAllItsEntries) {
    TempDir dir;
    const std::string archive = dir.file("Z0000012.345");
    std::vector<NewZipEntry> entries;
    for (int i = 0; i < 50; ++i) entries.push_back({"E" + std::to_string(i), "entry " + std::to_string(i), kEntryTime});
    make_zip(archive, entries);

    archive::ArchiveReader reader;
    const std::uint64_t before = archive::central_directory_reads();
    for (int i = 0; i < 50; ++i) {
        std::string problem;
        EXPECT_EQ(text_of(reader.read(archive, i, "e" + std::to_string(i), problem)), "entry " + std::to_string(i))
            << problem;
    }
    EXPECT_EQ(archive::central_directory_reads() - before, 1u);

    make_zip(archive, {{"E0", "rewritten by another program", kEntryTime + 2}});
    std::string problem;
    EXPECT_EQ(text_of(reader.read(archive, 0, "E0", problem)), "rewritten by another program") << problem;
    EXPECT_EQ(archive::central_directory_reads() - before, 2u);
    EXPECT_FALSE(reader.read(archive, 1, "E1", problem));
    EXPECT_EQ(problem, "no such entry");
}

// Each reason an entry is not read is named: data running past the size the
// archive gives ("larger", however much larger), and an entry larger than
// the memory bound, which is refused before anything is read.
TEST(ArchiveReader, AnEntryThatDoesNotFitIsRefusedWithItsReason) {
    TempDir dir;
    const std::string archive = dir.file("Z0000012.345");
    struct Case {
        std::size_t actual;
        std::uint32_t declared;
        std::uint64_t bound;
        std::string problem;
    };
    const Case cases[] = {
        {4 * 1024 * 1024, 100, 1u << 30, "entry larger than the archive says"},
        {4 * 1024 * 1024, 128 * 1024, 1u << 30, "entry larger than the archive says"},
        {3000, 3000, 2999, "the entry's 3000 bytes are more than the free memory allows (2999 bytes)"},
        {3000, 3000, 3000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.actual << " bytes given as " << c.declared << ", bound " << c.bound);
        write_size_lie(archive, c.actual, c.declared);
        archive::ArchiveReader reader(c.bound);
        std::string problem;
        const std::optional<std::vector<std::uint8_t>> bytes = reader.read(archive, 0, "P0000012.345", problem);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(bytes.has_value(), c.problem.empty());
        if (bytes) {
            EXPECT_EQ(bytes->size(), c.actual);
        }
    }
}

TEST(ArchiveReader, TheBoundIsHalfTheFreeMemoryUpTo2GiB) {
    constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
    EXPECT_EQ(archive::largest_entry_in_memory(0), 0u);
    EXPECT_EQ(archive::largest_entry_in_memory(3000), 1500u);
    EXPECT_EQ(archive::largest_entry_in_memory(3 * GiB), 3 * GiB / 2);
    EXPECT_EQ(archive::largest_entry_in_memory(64 * GiB), 2 * GiB);
}

// An archive of more entries than 16 bits count is in the 64-bit format:
// the entries from index 65,535 on are listed with their places and read
// like the others, through the walk, the reader and the command line.
TEST(ArchiveReader, EntriesPastTheSixteenBitCountReadLikeTheOthers) {
    TempDir dir;
    const std::string archive = dir.file("Z0000012.345");
    constexpr int kEntries = 70000;
    PacketBuilder packet;
    packet.add({.title = "Far down the archive", .text = "found\r\n"});
    const std::string packet_text = as_text(packet.bytes());
    {
        std::vector<NewZipEntry> entries;
        entries.reserve(kEntries);
        for (int i = 0; i < kEntries - 1; ++i) entries.push_back({"F" + std::to_string(i), "", kEntryTime, false});
        entries.push_back({"A0000012.345", packet_text, kEntryTime});
        make_zip(archive, entries);
    }

    archive::ZipArchive walk;
    ASSERT_TRUE(walk.open(archive));
    std::int32_t expected = 0;
    std::optional<archive::ZipEntry> last;
    while (std::optional<archive::ZipEntry> entry = walk.read_zip_entry()) {
        EXPECT_EQ(entry->index, expected) << entry->name;
        if (entry->index != expected) break;
        ++expected;
        last = std::move(entry);
    }
    EXPECT_EQ(expected, kEntries);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name, "A0000012.345");

    std::string problem;
    archive::ArchiveReader reader;
    EXPECT_EQ(text_of(reader.read(archive, kEntries - 1, "A0000012.345", problem)), packet_text) << problem;

    const std::string named = archive + ":A0000012.345";
    const Inspection show = inspect({"--show", "1", named.c_str()}, packet::NetworkTable{{"DIRECTmail"}});
    EXPECT_EQ(show.status, 0) << show.errors;
    EXPECT_NE(show.out.find("Far down the archive"), std::string::npos) << show.out;
}
