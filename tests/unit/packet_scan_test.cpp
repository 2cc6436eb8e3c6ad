/*
 * Checks that scanning a packet finds where each record and its text start, and that the progress
 * box shows the right percentages and leaves the screen as it was. Each packet is written to a
 * real file, opened as part of an OpenPacket and scanned under the box; then the index and the
 * recorded screens are examined. For large or damaged packets the expected index comes from
 * reading the same file record by record, so both ways of walking a packet must agree. A last test
 * covers block allocation.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>

#include "packet/message_record.h"

#include "app/progress_boxes.h"
#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "platform/files/files.h"
#include "support/packet_test.h"

using platform::File;

// `file` is another name for open.file, so opening or closing it changes what the scan reads. A
// test that scans more than once closes it in between.
class ScanTest : public PacketTest {
protected:
    void scan(const Bytes& bytes) {
        write_bytes(dir.file("packet"), bytes);
        ASSERT_TRUE(file.open(dir.file("packet"), File::Mode::read));
        open.length = file.length();
        scan_open_packet();
    }
    // Scans `open` under the scan's progress box, as the packet session does.
    void scan_open_packet() {
        app::ProgressBox box = app::scan_progress_box();
        packet::scan_packet(open, box);
    }
    packet::OpenPacket open;
    File& file = open.file;
};

// 62 header bytes + 28 address bytes: the text starts at 90.
const TestMessage kNinetyByteHead{.date_text = "Mon 1996", .title = "Hi", .from_name = "JOE",
                                  .from_node = "12", .to_name = "ANN", .to_node = "3456",
                                  .text = "0123456789"};

TEST_F(ScanTest, OneRecordOfAHundredBytesShowsNinetyPercent) {
    // 62 header, 28 address and 10 text bytes make 100, so the text start of 90 is also the
    // percentage expected in the box.
    ASSERT_EQ(message_bytes(kNinetyByteHead).size(), 100u);
    scan(message_bytes(kNinetyByteHead));

    ASSERT_EQ(open.message_count(), 1u);
    ASSERT_EQ(open.index.size(), 1u);
    EXPECT_EQ(open.index[0].record_start, 0);
    EXPECT_EQ(open.index[0].text_start, 90);
    EXPECT_EQ(open.index[0].deleted, 0);

    // A 25 x 3 box in the middle of the screen, bright white on magenta.
    ASSERT_EQ(recorder->shown.size(), 1u);
    const std::string& shown = recorder->shown[0];
    EXPECT_NE(shown.find("┌───────────────────────┐"), std::string::npos);
    EXPECT_NE(shown.find("│Scanning packet: 90%   │"), std::string::npos);
    EXPECT_EQ(recorder->centre_attributes[0], 0x5F);
    EXPECT_EQ(console->text(), platform::HeadlessConsole().text());   // and gone again
}

TEST_F(ScanTest, ScreenUnderTheBoxComesBackExactly) {
    // On a blank screen a box that merely cleared its area would pass, so the screen gets a
    // pattern first. Characters and attributes are both compared, since a cell could come back
    // with only its colour wrong.
    console->fill_pattern();
    const std::vector<std::string> before = console->picture();
    std::vector<std::uint8_t> attributes;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) attributes.push_back(console->attr_at(column, row));

    scan(message_bytes(kNinetyByteHead));

    EXPECT_EQ(console->picture(), before);
    std::size_t i = 0;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) ASSERT_EQ(console->attr_at(column, row), attributes[i++]);
}

TEST_F(ScanTest, RecordsFollowEachOtherAndTrailingBytesAreNotIndexed) {
    PacketBuilder packet;
    packet.add(TestMessage{.text = "first text"})
        .add(TestMessage{.distribution = {1, 2}, .text = ""})   // text_length 0
        .add(TestMessage{.subtype = 105, .title = "T", .from_node = "42", .text = "third"})
        .add_raw(Bytes(61, 0xEE));
    scan(packet.bytes());

    ASSERT_EQ(open.message_count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(open.index[i].record_start, packet.records()[i].record_start) << i;
        EXPECT_EQ(open.index[i].text_start, packet.records()[i].text_start) << i;
    }
    // The empty text: the next record starts right at its text_start.
    EXPECT_EQ(open.index[2].record_start, open.index[1].text_start);
    // The percentages follow the text starts.
    ASSERT_EQ(recorder->shown.size(), 3u);
    // The expected number is the last text's start as a share of the whole packet, the 61 trailing
    // bytes included, rounded down to a whole percent.
    const long last = packet.records()[2].text_start * 100 / static_cast<long>(packet.bytes().size());
    EXPECT_NE(recorder->shown[2].find("Scanning packet: " + std::to_string(last) + "%"), std::string::npos);
}

TEST_F(ScanTest, EmptyTextAtTheEndShowsAHundredPercent) {
    // Without a text the text start equals the file's length, so the share is exactly 100.
    scan(message_bytes(TestMessage{.text = ""}));
    ASSERT_EQ(recorder->shown.size(), 1u);
    EXPECT_NE(recorder->shown[0].find("│Scanning packet: 100%  │"), std::string::npos);
}

TEST_F(ScanTest, RecordCutShortIsIndexedWhenItsHeaderIsComplete) {
    PacketBuilder packet;
    packet.add(TestMessage{});
    Bytes bytes = packet.bytes();
    // The header promises 500 text bytes, but a single byte of the address block is all that
    // follows. The text start is then the end of the file, 62 + 1 bytes after the record's start.
    const Bytes cut = message_header_bytes(TestMessage{.text_length = 500});
    bytes.insert(bytes.end(), cut.begin(), cut.end());
    bytes.push_back('M');   // the block stops after one byte
    scan(bytes);

    ASSERT_EQ(open.message_count(), 2u);
    EXPECT_EQ(open.index[1].record_start, packet.records()[0].end);
    EXPECT_EQ(open.index[1].text_start, static_cast<std::int64_t>(bytes.size()));
}

TEST_F(ScanTest, PercentagesOfAPacketPast21MegabytesDoNotWrap) {
    // Records of the largest kind (65,535 list entries, 65,535 text bytes),
    // zeros but for their headers, until text starts lie where text_start x 100
    // no longer fits 32 bits.
    const Bytes header = message_header_bytes(TestMessage{.text_length = 65535, .dist_count = 65535});
    // One record takes 62 + 262140 + 6 + 65535 = 327743 bytes, so 70 of them make 22942010. Above
    // 21474836, a position times 100 leaves the signed 32-bit range.
    const std::int64_t record_size = 62 + 4 * 65535 + 6 + 65535;   // six empty strings
    const int records = 70;
    {
        // Only the headers are written, and the gaps between them read as zeros. The inner block
        // closes the stream before the file is resized.
        std::ofstream out(dir.file("packet"), std::ios::binary);
        for (int i = 0; i < records; ++i) {
            out.seekp(i * record_size);
            out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        }
    }
    // The last write ends after a header, so the file is stretched to hold that record's list,
    // strings and text as well.
    std::filesystem::resize_file(dir.file("packet"), static_cast<std::uintmax_t>(records * record_size));
    ASSERT_TRUE(file.open(dir.file("packet"), File::Mode::read));
    open.length = file.length();
    ASSERT_GT(open.length, 21474836);
    scan_open_packet();

    ASSERT_EQ(open.message_count(), static_cast<std::uint32_t>(records));
    const std::int64_t last_text = open.index.back().text_start;
    // The last text starts at 22876475, and 2287647500 / 22942010 rounds down to 99. The same
    // product wrapped to 32 bits would be negative.
    ASSERT_GT(last_text * 100, std::int64_t{INT32_MAX});
    ASSERT_EQ(recorder->shown.size(), static_cast<std::size_t>(records));
    EXPECT_NE(recorder->shown.back().find("Scanning packet: 99%  "), std::string::npos);
}

TEST_F(ScanTest, ANewScanReplacesTheOldIndex) {
    scan(PacketBuilder().add(TestMessage{}).add(TestMessage{}).bytes());
    ASSERT_EQ(open.message_count(), 2u);
    file.close();
    // 40 bytes are less than a header, so this scan finds no record, and entries left over from
    // the first one would show.
    scan(Bytes(40, 0));
    EXPECT_EQ(open.message_count(), 0u);
    EXPECT_TRUE(open.index.empty());
}

// Where each record and its text start, read one record at a time with the
// record reader, as the viewer reads them.
std::vector<packet::IndexEntry> read_one_by_one(const std::string& path) {
    File file;
    EXPECT_TRUE(file.open(path, File::Mode::read));
    std::vector<packet::IndexEntry> entries;
    packet::MessageHeader header;
    packet::AddressBlock address;
    for (;;) {
        const std::int64_t start = file.tell();
        if (!packet::read_message_record(file, header, address)) break;
        // A successful read leaves the file at the text, so the positions before and after it are
        // the two starts wanted. The 0 stands for not deleted.
        entries.push_back({start, file.tell(), 0});
        file.seek_relative(header.text_length);
    }
    return entries;
}

void expect_same_index(const packet::MessageIndex& index, const std::vector<packet::IndexEntry>& wanted) {
    // The sizes are compared first, so that the loop cannot read past the end of the index.
    ASSERT_EQ(index.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        ASSERT_EQ(index[i].record_start, wanted[i].record_start) << "record " << i;
        ASSERT_EQ(index[i].text_start, wanted[i].text_start) << "record " << i;
    }
}

// The scan reads large blocks: records that straddle a block's end, at every
// part of the record, are found as the record reader finds them.
TEST_F(ScanTest, RecordsAcrossTheEndOfAReadBlockAreFoundAsOneByOne) {
    constexpr std::int64_t kMiB = 1 << 20;
    const TestMessage second{.distribution = std::vector<std::int32_t>(10, 7),
                             .date_text = std::string(40, 'd'),
                             .title = std::string(64, 't'),
                             .from_name = "FROM",
                             .from_node = std::string(80, 'n'),
                             .to_name = "TO",
                             .to_node = std::string(80, 'm'),
                             .text = std::string(300, 'x')};
    const std::int64_t head = static_cast<std::int64_t>(message_head_bytes(second).size());
    struct Case {
        const char* where;
        std::int64_t bytes_before_the_edge;   // of the second record
    };
    // The distances follow the record's layout: 62 header bytes, ten list entries of four bytes,
    // then the strings. 70 falls after two entries, 62 + 40 + 5 after five letters of the date,
    // and head - 3 leaves two letters and the NUL of the last string beyond the edge.
    const Case cases[] = {
        {"one header byte", 1},        {"all but one header byte", 61}, {"the header and part of the list", 70},
        {"part of the date", 62 + 40 + 5}, {"part of the last string", head - 3}, {"the head and some text", head + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Records of plain text before put the second record's start where wanted.
        const std::int64_t target = kMiB - c.bytes_before_the_edge;
        const std::int64_t filler_head = static_cast<std::int64_t>(message_head_bytes(TestMessage{}).size());
        PacketBuilder packet;
        auto left = [&] { return target - static_cast<std::int64_t>(packet.bytes().size()); };
        while (left() > 40000 + 2 * filler_head) packet.add(TestMessage{.text = std::string(40000, 'p')});
        // The loop adds 40000 + filler_head bytes only while more than 40000 + 2 * filler_head are
        // left, so it stops with more than filler_head to go. The subtraction cannot go below
        // zero, and the text still fits its 16-bit length.
        const TestMessage first{.text = std::string(static_cast<std::size_t>(left() - filler_head), 'a')};
        packet.add(first).add(second).add(TestMessage{.distribution = std::vector<std::int32_t>(65535, 1)});
        // The record with the longest possible list comes last, so the one placed across the edge
        // is the last but one.
        const std::size_t second_index = packet.records().size() - 2;
        ASSERT_EQ(packet.records()[second_index].record_start, kMiB - c.bytes_before_the_edge);
        file.close();
        scan(packet.bytes());
        expect_same_index(open.index, read_one_by_one(dir.file("packet")));
    }
}

TEST_F(ScanTest, AManyBlockPacketWithDamagedEndsIsIndexedAsOneByOne) {
    // The fixed seed gives the same packet on each run. Records are added until it holds at least
    // 3 MiB; the shift in the loop's condition binds before the comparison.
    std::mt19937 random(17);
    PacketBuilder packet;
    while (packet.bytes().size() < 3u << 20) {
        TestMessage m;
        m.subtype = random() % 8 == 0 ? 105 : 1;
        m.distribution.assign(random() % 6 == 0 ? random() % 400 : 0, 9);
        m.title.assign(random() % 70, 'T');          // past its field: cut for display only
        m.from_node.assign(random() % 90, 'N');
        m.text.assign(random() % 6000, 'x');
        packet.add(m);
    }
    const Bytes whole = packet.bytes();
    const std::int64_t last = packet.records().back().record_start;
    struct Case {
        const char* end;
        std::size_t length;
    };
    const Case cases[] = {
        {"whole", whole.size()},
        {"cut in the last header", static_cast<std::size_t>(last + 30)},
        {"cut after the last header", static_cast<std::size_t>(last + 62)},
        {"cut in the last address block", static_cast<std::size_t>(last + 70)},
        {"cut in the last text", whole.size() - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
        // The garbage can complete a cut header: 30 bytes left of the last one plus 61 make 91,
        // enough for 62, so a record with garbage in its fields is still found there.
        bytes.insert(bytes.end(), 61, 0xEE);   // and less than a header of garbage
        file.close();
        scan(bytes);
        expect_same_index(open.index, read_one_by_one(dir.file("packet")));
        // Two walks that both stopped early would agree with each other. The builder gives an
        // independent lower bound, as the records before the last are whole in each case.
        EXPECT_GE(open.index.size(), packet.records().size() - 1);
    }
}

TEST(AllocOrDieTest, GivesABlockOfTheSize) {
    // 65535 is the most that a 16-bit length can ask for.
    EXPECT_EQ(packet::alloc_or_die(65535).size(), 65535u);
    EXPECT_EQ(packet::alloc_or_die(1).size(), 1u);
}
