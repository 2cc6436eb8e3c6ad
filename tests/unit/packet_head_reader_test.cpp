// The record head reader gives what the full reader gives, for records in
// and out of its window, long lists, the end of the file, and any order.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "packet/message_record.h"
#include "packet/record_head_reader.h"
#include "platform/files/files.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

namespace {

// Compares the two headers in their encoded 62-byte form, so padding and layout in memory play no
// part in the result.
bool same_head(const packet::MessageHeader& a, const packet::MessageHeader& b) {
    std::uint8_t x[packet::kHeaderSize], y[packet::kHeaderSize];
    packet::encode_header(a, x);
    packet::encode_header(b, y);
    return std::memcmp(x, y, sizeof x) == 0;
}

// Compares the whole blocks, bytes behind each closing NUL included. This asks for more than equal
// strings: leftovers of an earlier, longer string would count as a difference.
bool same_strings(const packet::AddressBlock& a, const packet::AddressBlock& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class RecordHeadReaderTest : public ::testing::Test {
protected:
    // Writes the packet and opens it.
    void open(const Bytes& bytes) {
        write_bytes(dir.file("P.PKT"), bytes);
        ASSERT_TRUE(file.open(dir.file("P.PKT"), platform::File::Mode::read));
    }
    // What the full reader gives for the record at `start`.
    int full_read(std::int64_t start, packet::MessageHeader& header, packet::AddressBlock& address) {
        // Both results are cleared first, because same_strings also sees the bytes that no string
        // covers, and nothing of one record may linger into the next comparison.
        header = {};
        address = {};
        // A start that cannot be sought counts as no record, the same 0 the reader gives when less
        // than a header is left.
        if (!file.seek(start)) return 0;
        return packet::read_message_record(file, header, address);
    }

    TempDir dir;
    platform::File file;
};

TEST_F(RecordHeadReaderTest, GivesWhatTheFullReaderGives) {
    PacketBuilder builder;
    struct Shape {
        const char* name;
        TestMessage message;
    };
    const std::string long_text(9000, 'x');   // records farther apart than the window
    const Shape shapes[] = {
        {"plain", {.title = "Plain"}},
        {"title only", {.subtype = 105, .title = "T", .from_node = "12"}},
        {"short list", {.distribution = {1, 2, 3}, .title = "Listed"}},
        {"list longer than the window", {.distribution = std::vector<std::int32_t>(3000, 7), .title = "Long list"}},
        {"long text", {.title = "Long text", .text = long_text}},
        {"after a long text", {.title = "Next"}},
        {"longest strings", {.date_text = std::string(40, 'd'), .title = std::string(64, 't'),
                             .from_name = std::string(40, 'f'), .from_node = std::string(80, '1'),
                             .to_name = std::string(40, 'n'), .to_node = std::string(80, '2')}},
        {"empty text", {.title = "Empty", .text = ""}},
    };
    // Three rounds of the eight shapes make 24 records. From the second round on, the plain record
    // also follows one with an empty text.
    for (int round = 0; round < 3; ++round)
        for (const Shape& shape : shapes) builder.add(shape.message);
    Bytes bytes = builder.bytes();
    // The last record's block runs into the end of the file.
    TestMessage cut{.title = "Cut at the end"};
    const Bytes cut_bytes = message_head_bytes(cut);
    const auto cut_start = static_cast<std::int64_t>(bytes.size());
    // The cut record keeps its 62 header bytes and ten bytes of its strings, so it still counts as
    // a record although its title is incomplete.
    bytes.insert(bytes.end(), cut_bytes.begin(), cut_bytes.begin() + 62 + 10);
    open(bytes);

    std::vector<std::int64_t> starts;
    for (const auto& record : builder.records()) starts.push_back(record.record_start);
    starts.push_back(cut_start);
    // Of the 72 bytes in the cut record, 52 remain from here, ten short of a header.
    starts.push_back(cut_start + 20);                                     // less than a header left
    starts.push_back(static_cast<std::int64_t>(bytes.size()) + 1000);     // past the end

    // In file order, backwards, and in a shuffled order.
    std::vector<std::vector<std::int64_t>> orders = {starts, {starts.rbegin(), starts.rend()}, starts};
    std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
    for (const auto& order : orders) {
        // One reader serves a whole order, so what it holds from one record is still there when
        // the next start is asked for. Each order begins with a new reader.
        packet::RecordHeadReader reader(file);
        for (std::int64_t start : order) {
            SCOPED_TRACE(start);
            packet::MessageHeader expected_header, header;
            packet::AddressBlock expected_address, address;
            // full_read moves the file before each call of the head reader, which therefore cannot
            // rely on where it left the position.
            const int expected = full_read(start, expected_header, expected_address);
            ASSERT_EQ(reader.read(start, header, address), expected);
            if (expected == 0) continue;
            EXPECT_TRUE(same_head(header, expected_header));
            EXPECT_TRUE(same_strings(address, expected_address)) << address.title << " / " << expected_address.title;
        }
    }
}

TEST_F(RecordHeadReaderTest, LeavesTheFilePositionAlone) {
    PacketBuilder builder;
    builder.add({.title = "One"}).add({.title = "Two"});
    open(builder.bytes());
    // Position 5 lies inside the first header and is no record's start, so a reader that moved the
    // file without putting it back would fail the last check.
    ASSERT_TRUE(file.seek(5));
    packet::RecordHeadReader reader(file);
    packet::MessageHeader header;
    packet::AddressBlock address;
    ASSERT_EQ(reader.read(builder.records()[1].record_start, header, address), 1);
    EXPECT_STREQ(address.title, "Two");
    EXPECT_EQ(file.tell(), 5);
}

}  // namespace
