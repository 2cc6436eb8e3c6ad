// The damage check: a table of packets built from the record format, each
// with the defects the scan must name (message, byte, what), and packets
// that look odd but are sound.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "packet/open_packet.h"
#include "packet/packet_damage.h"
#include "packet/packet_scan.h"
#include "packet/progress.h"
#include "support/packet_builder.h"

namespace {

using packet::Defect;
using packet::DefectKind;

// Builds packets in memory, damages them in known ways and checks which defects the scan reports,
// and at which byte. damage_of opens the bytes as a packet and scans them; damage_cases pairs such
// bytes with the expected defects, and text_of turns both lists into lines so that a mismatch can
// be read. Messages count from 1 in a defect, and 0 stands for damage that belongs to no record.
// Offsets count from the start of the file, so those in a later record include the size of the
// records before it. The last tests cover the wording, the lookup by message and the observer.
constexpr std::int64_t kHeader = 62;

packet::PacketDamage damage_of(const Bytes& bytes) {
    packet::OpenPacket open;
    EXPECT_TRUE(open.file.open_memory("PACKET", bytes));
    // The length is set by hand to match the bytes, and this has to happen before the scan.
    open.length = static_cast<std::int64_t>(bytes.size());
    packet::ProgressReport silent;
    packet::scan_packet(open, silent);
    return open.damage;
}

Bytes packet_of(std::initializer_list<TestMessage> messages) {
    PacketBuilder packet;
    for (const TestMessage& m : messages) packet.add(m);
    return packet.bytes();
}

// Bytes cut off after `keep`.
Bytes cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// One line per defect in the order found, so comparing the texts checks the order as well as the
// contents.
std::string text_of(const std::vector<Defect>& defects) {
    std::string text;
    for (const Defect& d : defects)
        text += std::to_string(d.message) + " " + std::to_string(d.offset) + " " + packet::defect_text(d.kind) + "\n";
    return text;
}

struct DamageCase {
    // Only the pointer is kept, so the name must outlive the case. The table uses literals and the
    // text from defect_text.
    const char* name;
    Bytes bytes;
    std::vector<Defect> expected;
};

// The offset of the string `index` (file order) of a full address block
// whose earlier strings are those of `m`.
std::int64_t string_offset(const TestMessage& m, int index) {
    // This is the order of the strings in the file, not the order of any display; the index counts
    // through it from 0.
    const std::string* strings[] = {&m.date_text, &m.title, &m.from_name, &m.from_node, &m.to_name, &m.to_node};
    // The distribution list lies between header and strings, with 4 bytes an entry. Each earlier
    // string then adds its length and a NUL. With an empty list and strings of one character,
    // string 5 starts at 62 + 5 * 2 = 72.
    std::int64_t at = kHeader + 4 * static_cast<std::int64_t>(m.distribution.size());
    for (int i = 0; i < index; ++i) at += static_cast<std::int64_t>(strings[i]->size()) + 1;
    return at;
}

std::vector<DamageCase> damage_cases() {
    std::vector<DamageCase> cases;
    const TestMessage plain{};
    const Bytes one = packet_of({plain});
    // The head is everything before the text: header, list and address block. A text defect is
    // reported here, where the text starts, not where the file breaks off.
    const std::int64_t text_start = static_cast<std::int64_t>(message_head_bytes(plain).size());

    // One missing byte is enough, since the stored text length still counts it.
    cases.push_back({"text cut short", cut(one, one.size() - 1), {{1, text_start, DefectKind::text_past_end}}});
    cases.push_back({"text length past the end",
                     packet_of({TestMessage{.text = "abc", .text_length = 4}}),
                     {{1, text_start, DefectKind::text_past_end}}});
    cases.push_back({"address block cut short", cut(one, kHeader + 5), {{1, kHeader, DefectKind::block_past_end}}});
    // Keeps the first five strings with their NULs and one byte more. The defect is placed at the
    // start of the address block, not at the string that was cut.
    cases.push_back({"address block cut after its fifth string",
                     cut(one, static_cast<std::size_t>(string_offset(plain, 5) + 1)),
                     {{1, kHeader, DefectKind::block_past_end}}});
    // Three entries take 12 bytes and 9 are kept, so the list ends inside its third entry.
    cases.push_back({"list cut short", cut(packet_of({TestMessage{.distribution = {1, 2, 3}}}), kHeader + 9),
                     {{1, kHeader, DefectKind::list_past_end}}});
    // 200 entries claim 800 bytes, more than the file has left after the header.
    cases.push_back({"list claimed longer than the file",
                     packet_of({TestMessage{.text = "", .dist_count = 200}}),
                     {{1, kHeader, DefectKind::list_past_end}}});
    {
        // 350 bytes without a NUL, and the file ends right after them.
        PacketBuilder packet;
        // 350 is what six strings at the limits in the table below take with their NULs: 344 + 6.
        // The bytes are all there but hold no end of a string, so the defect is block_unended, not
        // block_past_end.
        packet.add_raw(message_header_bytes(TestMessage{.text = ""})).add_raw(Bytes(350, 'A'));
        cases.push_back({"strings without their NULs", packet.bytes(), {{1, kHeader, DefectKind::block_unended}}});
    }
    {
        // All 16384 entries are really in the file, so the count is the only defect. It is
        // reported at byte 54, where the header stores it, and the scan still finds the rest of
        // the record sound.
        Bytes long_list = packet_of({TestMessage{.distribution = std::vector<std::int32_t>(16384, 7)}});
        cases.push_back({"dist_count 16384", long_list, {{1, 54, DefectKind::dist_count_too_large}}});
    }
    cases.push_back({"bytes after the last record", [&] {
                         Bytes bytes = one;
                         // 61 bytes are one short of a header, so no further record can begin. The
                         // defect carries message 0 and the offset where the whole records end.
                         bytes.insert(bytes.end(), 61, 0xEE);
                         return bytes;
                     }(),
                     {{0, static_cast<std::int64_t>(one.size()), DefectKind::bytes_after_last_record}}});
    cases.push_back({"one byte", Bytes(1, 'x'), {{0, 0, DefectKind::shorter_than_header}}});
    // Also 61 bytes, but with no record before them: this is shorter_than_header at byte 0, not
    // bytes_after_last_record.
    cases.push_back({"61 bytes", cut(one, 61), {{0, 0, DefectKind::shorter_than_header}}});

    // Each string one character over its limit.
    const struct {
        int index;
        DefectKind kind;
        std::size_t limit;
    } fields[] = {{0, DefectKind::date_text_too_long, 40}, {1, DefectKind::title_too_long, 64},
                  {2, DefectKind::from_name_too_long, 40}, {3, DefectKind::from_node_too_long, 80},
                  {4, DefectKind::to_name_too_long, 40},   {5, DefectKind::to_node_too_long, 80}};
    // The other strings are one character long, so just one limit is broken in each packet. The
    // expected offset depends only on the strings before the long one.
    for (const auto& field : fields) {
        TestMessage m{.date_text = "d", .title = "t", .from_name = "f", .from_node = "1", .to_name = "r",
                      .to_node = "2"};
        std::string* strings[] = {&m.date_text, &m.title, &m.from_name, &m.from_node, &m.to_name, &m.to_node};
        *strings[field.index] = std::string(field.limit + 1, 'x');
        cases.push_back({packet::defect_text(field.kind), packet_of({m}),
                         {{1, string_offset(m, field.index), field.kind}}});
    }
    // With subtype 105 the address block starts with the title, without a date in front, so the
    // title is at 62 itself. In the next case "t" and its NUL put the node at 64.
    cases.push_back({"subtype 105 title too long",
                     packet_of({TestMessage{.subtype = 105, .title = std::string(65, 'x')}}),
                     {{1, kHeader, DefectKind::title_too_long}}});
    cases.push_back({"subtype 105 node too long",
                     packet_of({TestMessage{.subtype = 105, .title = "t", .from_node = std::string(81, '9')}}),
                     {{1, kHeader + 2, DefectKind::from_node_too_long}}});

    // Two defects in one record, and defects of two records.
    {
        // A title that is too long doesn't stop the scan of its record: the text, 3 bytes where 9
        // are claimed, is reported as well, after the title.
        const TestMessage m{.title = std::string(70, 'x'), .text = "abc", .text_length = 9};
        cases.push_back({"title too long and text past the end", packet_of({m}),
                         {{1, string_offset(m, 1), DefectKind::title_too_long},
                          {1, static_cast<std::int64_t>(message_head_bytes(m).size()), DefectKind::text_past_end}}});
    }
    {
        const Bytes two = packet_of({TestMessage{.to_name = std::string(41, 'y')}, plain});
        // The size of the first record, which is where the second one starts. Adding text_start
        // gives the second text's place in the file.
        const std::int64_t second = static_cast<std::int64_t>(message_bytes(TestMessage{.to_name = std::string(41, 'y')}).size());
        cases.push_back({"a long name in the first record, the second cut short", cut(two, two.size() - 2),
                         {{1, string_offset(TestMessage{.to_name = std::string(41, 'y')}, 4), DefectKind::to_name_too_long},
                          {2, second + text_start, DefectKind::text_past_end}}});
    }
    {
        // A text file taken for a packet: its first record is damaged.
        const std::string readme(200, 'R');
        cases.push_back({"a text file", Bytes(readme.begin(), readme.end()),
                         {{1, 54, DefectKind::dist_count_too_large}, {1, kHeader, DefectKind::list_past_end}}});
    }
    return cases;
}

TEST(PacketDamage, EachDamagedPacketNamesItsDefects) {
    for (const DamageCase& c : damage_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_of(damage_of(c.bytes).defects), text_of(c.expected));
    }
}

TEST(PacketDamage, SoundAndOddPacketsHaveNone) {
    // These sit just inside the limits or look strange without breaking one. A list of 16383
    // entries is one below the count refused above. Subtype 65641 is 65536 + 105, so a subtype cut
    // to 16 bits would be taken for 105, whose address block is laid out differently.
    const std::vector<std::pair<const char*, Bytes>> sound = {
        {"empty file", {}},
        {"records of every kind",
         packet_of({TestMessage{}, TestMessage{.distribution = {1, 2}, .text = ""},
                    TestMessage{.subtype = 105, .title = "T", .from_node = "42", .text = "third"}})},
        {"strings at their limits",
         packet_of({TestMessage{.date_text = std::string(40, 'd'), .title = std::string(64, 't'),
                                .from_name = std::string(40, 'f'), .from_node = std::string(80, '1'),
                                .to_name = std::string(40, 'r'), .to_node = std::string(49, '2')}})},
        {"subtype 105 strings at their limits",
         packet_of({TestMessage{.subtype = 105, .title = std::string(64, 't'), .from_node = std::string(80, '1')}})},
        {"dist_count 16383", packet_of({TestMessage{.distribution = std::vector<std::int32_t>(16383, 3)}})},
        {"odd subtype, flags, date and time",
         packet_of({TestMessage{.posted_time = -1, .flags = 0xFFFF, .subtype = -7, .date_text = "not a date"},
                    TestMessage{.subtype = 65641}})},
        {"a last text that ends the file exactly", packet_of({TestMessage{.text = ""}})},
    };
    for (const auto& [name, bytes] : sound) {
        SCOPED_TRACE(name);
        // An empty text means no defects. The empty file belongs here too: zero bytes are a packet
        // without messages, while a single byte is already damage.
        EXPECT_EQ(text_of(damage_of(bytes).defects), "");
    }
}

TEST(PacketDamage, DefectWordsAreDistinctAndStable) {
    std::set<std::string> seen;
    // The loop relies on shorter_than_header being the last kind and on the values running from 0
    // without gaps. A kind added after it would not be checked.
    for (int kind = 0; kind <= static_cast<int>(DefectKind::shorter_than_header); ++kind) {
        const std::string text = packet::defect_text(static_cast<DefectKind>(kind));
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find('\t'), std::string::npos);
        // insert reports false for a text already in the set, so two kinds that share their words
        // fail here.
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
    EXPECT_STREQ(packet::defect_text(DefectKind::text_past_end), "text runs past the end of the file");
}

TEST(PacketDamage, MessagesAreLookedUpAndTheFirstDefectNamed) {
    const TestMessage plain{};
    Bytes bytes = packet_of({plain, TestMessage{.title = std::string(65, 'x')}, plain});
    // Three bytes too few for a header add a second defect, one that belongs to no message.
    bytes.insert(bytes.end(), 3, 0);
    const packet::PacketDamage damage = damage_of(bytes);
    ASSERT_EQ(damage.defects.size(), 2u);
    // message_damaged counts from 0 while a defect counts from 1, so index 1 is message 2. Index 3
    // lies past the last message and must be false, even though the bytes there are reported as
    // damage.
    EXPECT_FALSE(damage.message_damaged(0));
    EXPECT_TRUE(damage.message_damaged(1));
    EXPECT_FALSE(damage.message_damaged(2));
    EXPECT_FALSE(damage.message_damaged(3));
    const std::int64_t second = static_cast<std::int64_t>(message_bytes(plain).size());
    // The text names the first defect with its place and gives the number of all defects at the
    // end. The title's offset in a plain record is moved on by the size of the first record.
    EXPECT_EQ(packet::damaged_packet_text("P.PKT", damage),
              "P.PKT is damaged: message 2 at byte " + std::to_string(string_offset(plain, 1) + second) +
                  ": title longer than 64 characters (2 defects)");
    // A defect with message 0 is worded as lying after the last message, not as message 0.
    EXPECT_EQ(packet::defect_description(damage.defects[1]),
              "after the last message at byte " + std::to_string(bytes.size() - 3) +
                  ": bytes after the last whole record");
    // Without defects the text is empty, with no mention of the file name.
    EXPECT_EQ(packet::damaged_packet_text("P.PKT", packet::PacketDamage{}), "");
}

// The observer hears each record's defects before the record itself.
TEST(PacketDamage, ObserverHearsDefectsBeforeTheirRecord) {
    struct Recorder : packet::RecordObserver {
        void record(std::uint32_t number, const packet::IndexEntry&, const packet::MessageHeader&,
                    const packet::AddressBlock&) override {
            // record passes a number that counts from 0; adding 1 puts it in step with the numbers
            // that defect hears.
            heard += "record " + std::to_string(number + 1) + "\n";
        }
        void defect(const Defect& d) override { heard += "defect " + std::to_string(d.message) + "\n"; }
        std::string heard;
    } recorder;
    Bytes bytes = packet_of({TestMessage{}, TestMessage{.title = std::string(65, 'x')}});
    // One stray byte at the end gives a defect outside any record.
    bytes.push_back(1);
    packet::OpenPacket open;
    ASSERT_TRUE(open.file.open_memory("PACKET", bytes));
    open.length = static_cast<std::int64_t>(bytes.size());
    packet::ProgressReport silent;
    packet::scan_packet(open, silent, &recorder);
    // Record 2 is still announced although it is damaged, right after its defect. The trailing
    // byte's defect comes last because it is found once the whole records are done.
    EXPECT_EQ(recorder.heard, "record 1\ndefect 2\nrecord 2\ndefect 0\n");
}

}  // namespace
