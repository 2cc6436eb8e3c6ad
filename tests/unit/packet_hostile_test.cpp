// Hostile and damaged packets through the whole life of an open packet: scan,
// viewer (paged, scrolled, marked), save question and save. Whatever the
// bytes, the program must neither crash nor hang, and what it saves must be
// the kept records byte for byte as they stood; answering N leaves the file
// alone.
//
// The packets come from a generator with a fixed seed, so every run sees the
// same ones. NETLOUPE_HOSTILE_PACKETS=n runs n of them instead of the default
// (for a longer soak, best in the sanitizer build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/packet_session.h"
#include "packet/little_endian.h"
#include "packet/open_packet.h"
#include "packet/packet_save.h"
#include "platform/files/files.h"
#include "screen/keyboard.h"
#include "support/packet_test.h"
#include "support/viewer_context.h"
#include "viewer/viewer.h"

namespace {

namespace key = screen::key;

constexpr std::size_t kHeaderSize = 62;
constexpr std::size_t kTextLengthOffset = 58;
constexpr char kPacket[] = "HOSTILE.PKT";

class HostileGenerator {
public:
    explicit HostileGenerator(std::uint32_t seed) : random_(seed) {}

    Bytes packet() {
        switch (below(6)) {
            case 0: return noise(below(600));
            case 1: return truncated(records(1 + below(8)));
            case 2: return flipped(records(1 + below(8)));
            case 3: return with_tail(records(1 + below(5)));
            default: return records(1 + below(12));
        }
    }

private:
    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : random_() % n; }
    bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(random_()); }

    Bytes noise(std::size_t n) {
        Bytes out(n);
        for (auto& b : out) b = byte();
        return out;
    }

    // Text that a renderer has to fight: control characters, colour codes,
    // ANSI sequences (some cut short or with huge parameters), long lines.
    std::string text() {
        static const char* const kPieces[] = {
            "\x1b[", "\x1b[1;31;44m", "\x1b[99999;99999H", "\x1b[2J", "\x1b[s", "\x1b[u", "\x1b[K",
            "\x1b[5A", "\x1b[200C", "\x1b[?25l", "\x1b[;;;;;;;m", "\x1b", "\x03", "\x03Z", "\x03\x03",
            "\r\n", "\n", "\r", "\t", "\b\b\b", "\f", "\x07", "\x00", "\xff\xfe", "\x1a",
        };
        std::string out;
        const std::uint32_t pieces = below(chance(10) ? 3000 : 60);
        for (std::uint32_t i = 0; i < pieces; ++i) {
            if (chance(40)) {
                const char* piece = kPieces[below(sizeof kPieces / sizeof kPieces[0])];
                out += piece[0] == '\0' ? std::string(1, '\0') : std::string(piece);
            } else {
                out += std::string(below(chance(5) ? 400 : 20), static_cast<char>(' ' + below(95)));
            }
        }
        if (out.size() > 65535) out.resize(65535);
        return out;
    }

    std::string field(std::size_t usual_limit) {
        std::string out(below(chance(15) ? 200 : static_cast<std::uint32_t>(usual_limit)), 'x');
        for (char& c : out) c = static_cast<char>(chance(10) ? byte() | 1 : 'A' + below(26));
        return out;
    }

    TestMessage message() {
        TestMessage m;
        m.from_user = random_();
        m.to_user = chance(50) ? 0 : random_();
        m.from_net = static_cast<std::int16_t>(chance(70) ? below(4) : random_());
        m.to_net = static_cast<std::int16_t>(chance(70) ? below(4) : random_());
        m.posted_time = static_cast<std::int32_t>(random_());
        m.file_size = static_cast<std::int32_t>(random_());
        m.file_name = chance(70) ? "" : field(12).substr(0, 12);
        m.flags = static_cast<std::uint16_t>(random_());
        static const std::int32_t kSubtypes[] = {0, 1, 2, 105, 108, 65641, -1};
        m.subtype = kSubtypes[below(7)];
        m.distribution.resize(chance(20) ? below(chance(10) ? 3000 : 30) : 0);
        for (auto& node : m.distribution) node = static_cast<std::int32_t>(random_());
        m.date_text = field(40);
        m.title = field(64);
        m.from_name = field(40);
        m.from_node = field(80);
        m.to_name = field(40);
        m.to_node = field(80);
        m.text = text();
        if (chance(10)) m.text_length = static_cast<std::uint16_t>(random_());   // runs past the end
        if (chance(5)) m.dist_count = static_cast<std::uint16_t>(random_());
        for (auto& b : m.reserved_16) b = byte();
        return m;
    }

    Bytes records(std::uint32_t count) {
        PacketBuilder builder;
        for (std::uint32_t i = 0; i < count; ++i) builder.add(message());
        return builder.bytes();
    }

    Bytes truncated(Bytes bytes) {
        bytes.resize(below(static_cast<std::uint32_t>(bytes.size()) + 1));
        return bytes;
    }

    Bytes flipped(Bytes bytes) {
        const std::uint32_t flips = 1 + below(20);
        for (std::uint32_t i = 0; i < flips && !bytes.empty(); ++i)
            bytes[below(static_cast<std::uint32_t>(bytes.size()))] ^= static_cast<std::uint8_t>(1u << below(8));
        return bytes;
    }

    Bytes with_tail(Bytes bytes) {
        const Bytes tail = noise(below(kHeaderSize));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    }

    std::mt19937 random_;
};

// The records a save keeps: each kept entry from its first header byte to the
// next record's start (the last one to the end of its text, as far as the
// file holds it).
Bytes expected_copy(const Bytes& packet, const packet::MessageIndex& index) {
    Bytes out;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const std::int64_t start = index[i].record_start;
        std::int64_t end;
        if (i + 1 < index.size()) {
            end = index[i + 1].record_start;
        } else {
            const std::int64_t text_length = packet::get_u16(&packet[start + kTextLengthOffset]);
            end = std::min<std::int64_t>(index[i].text_start + text_length, static_cast<std::int64_t>(packet.size()));
        }
        if (!index[i].deleted) out.insert(out.end(), packet.begin() + start, packet.begin() + end);
    }
    return out;
}

std::size_t packets_to_run() {
    if (const char* n = std::getenv("NETLOUPE_HOSTILE_PACKETS")) return std::strtoul(n, nullptr, 10);
    return 300;
}

class HostilePackets : public PacketTest {
protected:
    void SetUp() override {
        PacketTest::SetUp();
    }

    // The whole session with the real viewer; what the viewer leaves in the
    // index is kept for the checks.
    // Throws the failure of a packet that cannot be opened, as file mode does.
    void process(const std::string& path) {
        const std::optional<packet::Failure> failure =
            app::run_packet_session(path, std::nullopt, [this](packet::OpenPacket& open) {
                viewer::view_messages(open, viewing.context);
                index_after_view = open.index;
            });
        if (failure) throw *failure;
    }

    // Keys a user might press on any packet: scrolling, paging, marking (the
    // first and the last message, so a save has something to leave out), the
    // help box, and Esc. Then the answer to the save question; spare keys are
    // there for an error box.
    void queue_keys(bool save) {
        console->add_keys({key::down, key::down, key::down, key::page_down, key::page_down, key::up,
                           key::page_up, key::del, key::right, key::right, key::right, key::ctrl_right,
                           key::end, key::del, key::ctrl_left, key::left, '?', 'x', key::home, key::down,
                           key::esc, save ? 'Y' : 'N', 'x', 'x'});
    }

    TestViewerContext viewing{300, {"DIRECTmail", "ALPHANET", "BETANET"}};
    packet::MessageIndex index_after_view;
};

TEST_F(HostilePackets, NeitherCrashNorHangAndSaveOnlyKeptRecords) {
    HostileGenerator generator(20240607);
    const std::string path = dir.file(kPacket);
    const std::size_t count = packets_to_run();
    std::size_t viewed = 0, saved = 0, refused = 0;
    for (std::size_t n = 0; n < count; ++n) {
        SCOPED_TRACE(testing::Message() << "packet " << n);
        const Bytes bytes = generator.packet();
        write_bytes(path, bytes);
        const bool save = n % 2 == 0;
        queue_keys(save);
        index_after_view.clear();
        bool fatal = false;
        try {
            process(path);
        } catch (const packet::Failure& failure) {
            EXPECT_EQ(failure.status, 255);
            fatal = true;
        } catch (const screen::FatalExit& exit) {
            EXPECT_EQ(exit.status, 255);
            fatal = true;
        }
        // Drain what the script still holds for the next packet.
        while (console->keys_left() > 0) console->read_key_byte();

        const Bytes after = read_bytes(path);
        if (index_after_view.empty()) {
            // Refused before the viewer: nothing holds a record.
            EXPECT_TRUE(fatal);
            EXPECT_LT(bytes.size(), kHeaderSize);
            EXPECT_EQ(after, bytes);
            ++refused;
            continue;
        }
        ++viewed;
        EXPECT_FALSE(fatal) << console->text();
        if (save) {
            ++saved;
            ASSERT_EQ(after, expected_copy(bytes, index_after_view)) << "the save kept other bytes";
        } else {
            ASSERT_EQ(after, bytes);
        }
        EXPECT_FALSE(platform::file_exists(dir.file(packet::kPacketCopyName)));
    }
    // The generator makes both kinds.
    EXPECT_GT(viewed, count / 2);
    EXPECT_GT(refused, 0u);
    EXPECT_GT(saved, 0u);
}

}  // namespace
