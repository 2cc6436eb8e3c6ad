/*
 * Checks reading and writing of single message records against bytes built by the test helpers. A
 * TestMessage becomes packet bytes in a temporary file and is read back, either in full with its
 * distribution list or as a short summary. The tests look at the decoded fields and also at the
 * file position, which must end up at the text so that the next record can be reached from there.
 * Further tests cover the header codec and string copying.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "packet/message_record.h"
#include "platform/files/files.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

using packet::AddressBlock;
using packet::MessageHeader;
using platform::File;

// The input file and the list outlive a single read. A test that opens several packets closes `in`
// before the next open_packet, and the list holds whatever the last read left in it.
class RecordTest : public ::testing::Test {
protected:
    // Writes the packet and opens it for reading.
    File& open_packet(const Bytes& bytes) {
        write_bytes(dir.file("packet"), bytes);
        EXPECT_TRUE(in.open(dir.file("packet"), File::Mode::read));
        return in;
    }

    // Writes the record read last back out through write_message_record.
    Bytes write_back(const MessageHeader& header, const AddressBlock& address) {
        // The list comes from the member, so the result depends on the read before this call. The
        // output is closed before it is read back, so that the comparison sees the finished file.
        File out;
        EXPECT_TRUE(out.open(dir.file("out"), File::Mode::create));
        EXPECT_TRUE(packet::write_message_record(out, header, distribution, address));
        out.close();
        return read_bytes(dir.file("out"));
    }

    TempDir dir;
    File in;
    packet::DistributionList distribution;   // the list of the record read last
};

TEST_F(RecordTest, DecodesEveryHeaderField) {
    TestMessage m;
    // Values with the top bit set tell unsigned from signed fields: 0xFFFFFFFE must stay a large
    // user number, while the net number and file size below must come back negative.
    m.from_user = 0xFFFFFFFE;
    m.to_user = 17;
    m.from_net = -2;
    m.to_net = 300;
    m.posted_time = 820497600;
    m.file_size = -5;
    m.file_name = "FILE.ZIP";
    m.flags = packet::kFlagUpdate | packet::kFlagPing;
    m.subtype = 108;
    m.distribution = {7, -1};
    m.text = "abc";
    File& file = open_packet(message_bytes(m));

    MessageHeader h;
    AddressBlock a;
    ASSERT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
    EXPECT_EQ(h.from_user, 0xFFFFFFFEu);
    EXPECT_EQ(h.to_user, 17u);
    EXPECT_EQ(h.from_net, -2);
    EXPECT_EQ(h.to_net, 300);
    EXPECT_EQ(h.posted_time, 820497600);
    EXPECT_EQ(h.file_size, -5);
    // The name fills 12 bytes, padded with blanks and without a NUL: "FILE.ZIP" has eight
    // characters, so four blanks follow. The string is therefore built with an explicit length.
    EXPECT_EQ(std::string(h.file_name, 12), "FILE.ZIP    ");
    EXPECT_EQ(h.flags, 0x2200);
    EXPECT_EQ(h.subtype, 108);
    EXPECT_EQ(h.dist_count, 2);
    EXPECT_EQ(h.text_length, 3);
    EXPECT_EQ(distribution, (packet::DistributionList{7, -1}));
    EXPECT_STREQ(a.date_text, m.date_text.c_str());
    EXPECT_STREQ(a.title, "Title");
    EXPECT_STREQ(a.from_name, "SENDER");
    EXPECT_STREQ(a.from_node, "1");
    EXPECT_STREQ(a.to_name, "RECIPIENT");
    EXPECT_STREQ(a.to_node, "2");
    EXPECT_EQ(file.tell(), static_cast<std::int64_t>(message_head_bytes(m).size()));   // at the text
}

TEST_F(RecordTest, ReadAndWrittenBackIsByteForByteTheSame) {
    TestMessage with_reserved;
    // The reserved bytes get distinct values, 0xA0 to 0xAF here, so that dropping, zeroing or
    // reordering them would fail the comparison.
    for (int i = 0; i < 16; ++i) with_reserved.reserved_16[i] = static_cast<std::uint8_t>(0xA0 + i);
    with_reserved.reserved_56[0] = 0x56;
    with_reserved.reserved_56[1] = 0xFF;
    with_reserved.reserved_60[0] = 0x60;
    with_reserved.reserved_60[1] = 0x01;
    with_reserved.distribution = {1, 2, 3, 0x7FFFFFFF};

    TestMessage title_only{.subtype = 105, .title = "T", .from_node = "42"};
    // 65641 is 65536 + 105, so a reader that looked only at the low 16 bits would take this record
    // for the title-only kind and miss four strings.
    TestMessage high_half_105{.subtype = 65641};   // 105 in the low half only: all six strings
    TestMessage longest{.date_text = std::string(40, 'd'), .title = std::string(64, 't'),
                        .from_name = std::string(40, 'f'), .from_node = std::string(80, '1'),
                        .to_name = std::string(40, 'r'), .to_node = std::string(80, '2')};
    TestMessage empty_strings{.date_text = "", .title = "", .from_name = "", .from_node = "",
                              .to_name = "", .to_node = "", .text = ""};

    const std::pair<const char*, const TestMessage*> messages[] = {
        {"reserved bytes set", &with_reserved},
        {"subtype 105: title only", &title_only},
        {"subtype 65641: all strings", &high_half_105},
        {"longest strings", &longest},
        {"empty strings", &empty_strings},
    };
    for (const auto& [what, m] : messages) {
        SCOPED_TRACE(what);
        File& file = open_packet(message_bytes(*m));
        MessageHeader h;
        AddressBlock a;
        ASSERT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
        // The writer puts out a record up to its text but not the text itself, so the expected
        // bytes are the head alone.
        EXPECT_EQ(write_back(h, a), message_head_bytes(*m));
        in.close();
    }
}

TEST_F(RecordTest, TitleOnlySubtypeHasAFiveByteBlock) {
    TestMessage m{.subtype = 105, .title = "T", .from_node = "42", .text = "x"};
    File& file = open_packet(message_bytes(m));
    MessageHeader h;
    AddressBlock a;
    ASSERT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
    // "T" and "42" with their NULs take 2 + 3 bytes, so the text starts at 67. The other four
    // strings are not stored and must read as empty.
    EXPECT_EQ(file.tell(), 62 + 5);
    EXPECT_STREQ(a.title, "T");
    EXPECT_STREQ(a.from_node, "42");
    EXPECT_STREQ(a.date_text, "");
    EXPECT_STREQ(a.from_name, "");
    EXPECT_STREQ(a.to_name, "");
    EXPECT_STREQ(a.to_node, "");
}

TEST_F(RecordTest, RecordWithoutListKeepsThePreviousListAndWritesNone) {
    TestMessage listed{.distribution = {11, 22, 33}};
    TestMessage plain;
    PacketBuilder packet;
    packet.add(listed).add(plain);
    File& file = open_packet(packet.bytes());

    MessageHeader h;
    AddressBlock a;
    ASSERT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
    file.seek(packet.records()[1].record_start);
    ASSERT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
    EXPECT_EQ(h.dist_count, 0);
    // With a dist_count of 0 the reader leaves the caller's list alone. The old 11, 22, 33 must
    // stay out of the output all the same, since the header written announces no list.
    EXPECT_EQ(distribution, (packet::DistributionList{11, 22, 33}));
    EXPECT_EQ(write_back(h, a), message_head_bytes(plain));
}

TEST_F(RecordTest, FewerThanAHeaderIsTheEnd) {
    MessageHeader h;
    AddressBlock a;
    for (std::size_t size : {0, 1, 61}) {
        File& file = open_packet(Bytes(size, 0x41));
        EXPECT_EQ(packet::read_message_record(file, h, a, &distribution), 0) << size;
        file.seek(0);
        packet::ListerRecord s;
        EXPECT_EQ(packet::read_message_summary(file, s), 0) << size;
        in.close();
    }
    // A 62-byte header alone is a record (empty strings, no text).
    File& file = open_packet(Bytes(62, 0));
    // Zero bytes give no list and no text, and each string ends at once at the end of the file, so
    // the position stays at 62.
    EXPECT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
    EXPECT_EQ(file.tell(), 62);
}

TEST_F(RecordTest, TrailingBytesAfterTheLastRecordAreNoRecord) {
    PacketBuilder packet;
    packet.add(TestMessage{}).add_raw(Bytes(61, 0x20));
    File& file = open_packet(packet.bytes());
    MessageHeader h;
    AddressBlock a;
    ASSERT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
    file.seek_relative(h.text_length);
    EXPECT_EQ(packet::read_message_record(file, h, a, &distribution), 0);
}

TEST_F(RecordTest, OverlongStringsAreCutToTheirFieldsButKeepTheirLength) {
    TestMessage m{.title = std::string(100, 'T'), .from_name = std::string(45, 'F'), .text = "text"};
    File& file = open_packet(message_bytes(m));
    MessageHeader h;
    AddressBlock a;
    ASSERT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
    EXPECT_EQ(std::string(a.title), std::string(64, 'T'));
    EXPECT_EQ(std::string(a.from_name), std::string(40, 'F'));
    EXPECT_STREQ(a.from_node, "1");   // the strings after them are found where they are
    EXPECT_STREQ(a.to_node, "2");
    // The title keeps 64 characters but takes 101 bytes in the file, its NUL included. Advancing
    // by the cut lengths of title and name would put the text start 36 + 5 = 41 bytes too early.
    EXPECT_EQ(file.tell(), static_cast<std::int64_t>(message_head_bytes(m).size()));
    char text[4];
    ASSERT_EQ(file.read(text, 4), 4u);
    EXPECT_EQ(std::string(text, 4), "text");
}

TEST_F(RecordTest, BlockWithoutNulWithinTheBytesRead) {
    // The first string runs past the 350 bytes read: it is cut, and the text
    // is taken to start after those 350 bytes.
    TestMessage runaway{.date_text = std::string(400, 'D')};
    File& file = open_packet(message_bytes(runaway));
    MessageHeader h;
    AddressBlock a;
    ASSERT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
    EXPECT_EQ(std::string(a.date_text), std::string(40, 'D'));
    EXPECT_STREQ(a.title, "");
    // The 400 letters leave no NUL in the 350 bytes read, so nothing remains for the title, and
    // the position is 412, still inside the run of letters.
    EXPECT_EQ(file.tell(), 62 + 350);
    in.close();

    // The file ends inside the block: the string ends at the end of the file.
    Bytes cut = message_header_bytes(TestMessage{.text = ""});
    // The length of 8 is given because the literal holds a NUL; without it the string would stop
    // after "Mon". The file then ends right after "Subj", with no closing NUL.
    for (char c : std::string("Mon\0Subj", 8)) cut.push_back(static_cast<std::uint8_t>(c));
    File& short_file = open_packet(cut);
    ASSERT_EQ(packet::read_message_record(short_file, h, a, &distribution), 1);
    EXPECT_STREQ(a.date_text, "Mon");
    EXPECT_STREQ(a.title, "Subj");
    EXPECT_STREQ(a.from_name, "");
    EXPECT_EQ(short_file.tell(), static_cast<std::int64_t>(cut.size()));
}

TEST_F(RecordTest, ListCutShortByTheEndOfTheFile) {
    // The header promises 65535 entries but only one follows. The list still gets the promised
    // size, and the entry checked past the end of the file must be 0.
    Bytes bytes = message_header_bytes(TestMessage{.dist_count = 65535});
    append_u32(bytes, 99);
    File& file = open_packet(bytes);
    MessageHeader h;
    AddressBlock a;
    ASSERT_EQ(packet::read_message_record(file, h, a, &distribution), 1);
    ASSERT_EQ(distribution.size(), 65535u);
    EXPECT_EQ(distribution[0], 99);
    EXPECT_EQ(distribution[1], 0);
    EXPECT_STREQ(a.title, "");
}

TEST(HeaderCodecTest, EncodeOfDecodeGivesTheSameBytes) {
    std::uint8_t bytes[packet::kHeaderSize];
    // 37 is odd, so i * 37 + 11 gives 62 different byte values, and a field taken from or put in
    // the wrong place cannot match by chance.
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    MessageHeader h;
    packet::decode_header(bytes, h);
    std::uint8_t again[packet::kHeaderSize];
    packet::encode_header(h, again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

TEST(CopyStringTest, CopiesWithItsNulAndCounts) {
    char destination[8];
    // The filling shows how far the copy writes: "abc" and its NUL take four bytes, and the fifth
    // must still be 'x'.
    std::memset(destination, 'x', sizeof destination);
    EXPECT_EQ(packet::copy_string(destination, "abc"), 4u);
    EXPECT_STREQ(destination, "abc");
    EXPECT_EQ(destination[4], 'x');
    // An empty string still counts one byte for its NUL, so adding up the results steps correctly
    // from string to string.
    EXPECT_EQ(packet::copy_string(destination, ""), 1u);
}

class SummaryTest : public RecordTest {
protected:
    // Besides returning the summary, this checks that the summary reader stops at the text, as the
    // full reader does. The file is closed so that a test can call it again.
    packet::ListerRecord summarise(const TestMessage& m) {
        File& file = open_packet(message_bytes(m));
        packet::ListerRecord s;
        EXPECT_EQ(packet::read_message_summary(file, s), 1);
        EXPECT_EQ(file.tell(), static_cast<std::int64_t>(message_head_bytes(m).size()));
        in.close();
        return s;
    }
};

TEST_F(SummaryTest, NameAndNodeTexts) {
    struct Case {
        TestMessage message;
        const char* from_text;
        const char* to_text;
    };
    // In the last case 36 letters plus " #123 @99" make 45 characters, and the cut to 40 leaves
    // only " #12" of the suffix. Cases that set no user number expect no # part.
    const Case cases[] = {
        {{.from_name = "JOE", .from_node = "12", .to_name = "ANN", .to_node = "34"}, "JOE @12", "ANN @34"},
        {{.from_user = 5, .to_user = 7, .from_name = "JOE", .from_node = "12", .to_name = "ANN", .to_node = "34"},
         "JOE #5 @12", "ANN #7 @34"},
        // User numbers are signed here.
        {{.from_user = 0xFFFFFFFF, .from_name = "JOE", .from_node = "1"}, "JOE #-1 @1", "RECIPIENT @2"},
        // No recipient name: no recipient text at all.
        {{.to_user = 9, .to_name = "", .to_node = "77"}, "SENDER @1", ""},
        // No sender name: the suffix alone, with its leading blank.
        {{.from_name = "", .from_node = "3"}, " @3", "RECIPIENT @2"},
        // Cut to 40 characters after the suffix is added.
        {{.from_user = 123, .from_name = std::string(36, 'N'), .from_node = "99"},
         "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN #12", "RECIPIENT @2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from \"" << c.from_text << '"');
        const packet::ListerRecord s = summarise(c.message);
        EXPECT_STREQ(s.from_text, c.from_text);
        EXPECT_STREQ(s.to_text, c.to_text);
    }
}

TEST_F(SummaryTest, TitleDateAndSubtype) {
    packet::ListerRecord s = summarise({.subtype = 3, .date_text = "Tue", .title = std::string(64, 't')});
    EXPECT_EQ(std::string(s.title), std::string(40, 't'));
    EXPECT_STREQ(s.date_text, "Tue");
    EXPECT_EQ(s.subtype, 3);

    // The title-only record stores neither name, so the sender text is the node suffix alone and
    // the recipient text is empty although to_user is 4.
    s = summarise({.to_user = 4, .subtype = 105, .title = "Ping", .from_node = "8"});
    EXPECT_STREQ(s.title, "Ping");
    EXPECT_STREQ(s.from_text, " @8");
    EXPECT_STREQ(s.to_text, "");
    EXPECT_STREQ(s.date_text, "");
    EXPECT_EQ(s.subtype, 105);
}

