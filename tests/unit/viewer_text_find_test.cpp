// Finding through the messages of a packet: which message and row a find
// lands on, forward and backward, alone and with the packet shared out among
// threads (a stretch of more than 8 MB), and what the stop check does.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "packet/open_packet.h"
#include "platform/files/files.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "viewer/text_find.h"

namespace {

constexpr int kColumns = 80;
constexpr int kBufferLines = 50;

class TextFind : public ::testing::Test {
protected:
    // `messages` texts of about `text_bytes` each; those in `marked` also
    // hold "marker M" on their third line (M the message's index).
    void build(int messages, std::size_t text_bytes, const std::set<int>& marked) {
        PacketBuilder builder;
        for (int i = 0; i < messages; ++i) {
            TestMessage m;
            m.text.clear();
            for (int line = 0; m.text.size() < text_bytes; ++line) {
                m.text += line == 2 && marked.count(i) ? "the \x1b[1mmark\x1b[0mer " + std::to_string(i)
                                                       : "\x03" "3plain words on line " + std::to_string(line);
                m.text += "\r\n";
            }
            builder.add(m);
        }
        const std::string path = dir.file("FIND.PKT");
        write_bytes(path, builder.bytes());
        ASSERT_TRUE(packet.file.open(path, platform::File::Mode::read));
        for (const auto& record : builder.records()) packet.index.push_back({record.record_start, record.text_start, 0});
        packet.length = static_cast<std::int64_t>(builder.bytes().size());
    }

    viewer::FindOutcome find(bool forward, std::uint32_t from, const viewer::StopCheck& stop = nullptr,
                             const char* pattern_text = "marker \\d+") {
        text::TextPattern pattern;
        EXPECT_TRUE(pattern.compile(pattern_text));
        const text::TextRows shown;   // the message shown holds nothing
        return forward ? viewer::find_forward(packet, buffer, kColumns, text::ControlLines::shown, pattern, shown, {from, 0, 0}, stop)
                       : viewer::find_backward(packet, buffer, kColumns, text::ControlLines::shown, pattern, shown, {from, 0, 0}, stop);
    }

    TempDir dir;
    packet::OpenPacket packet;
    text::ScreenBuffer buffer = text::ScreenBuffer(static_cast<std::size_t>(kColumns) * kBufferLines, 0);
};

struct Expect {
    const char* name;
    bool forward;
    std::uint32_t from;
    int message;   // -1: not found
};

void check(const Expect& e, const viewer::FindOutcome& outcome) {
    if (e.message < 0) {
        EXPECT_EQ(outcome.kind, viewer::FindOutcome::Kind::not_found) << e.name;
        return;
    }
    ASSERT_EQ(outcome.kind, viewer::FindOutcome::Kind::found) << e.name;
    EXPECT_EQ(outcome.hit.message, static_cast<std::uint32_t>(e.message)) << e.name;
    EXPECT_EQ(outcome.hit.match.row, 2u) << e.name;
    EXPECT_EQ(outcome.hit.match.begin, 4) << e.name;
}

TEST_F(TextFind, EarliestMatchInTheDirectionAlone) {
    build(200, 600, {3, 50, 51, 199});   // 130 KB: one thread
    for (const Expect& e : {Expect{"next after the start", true, 0, 3}, Expect{"skips the message shown", true, 3, 50},
                            Expect{"the neighbour", true, 50, 51}, Expect{"the last message", true, 52, 199},
                            Expect{"past the last", true, 199, -1}, Expect{"backward", false, 199, 51},
                            Expect{"backward to the first", false, 50, 3}, Expect{"before the first", false, 3, -1}})
        check(e, find(e.forward, e.from));
}

TEST_F(TextFind, EarliestMatchInTheDirectionSharedOut) {
    // 12,000 texts of 1 KB: 12 MB, pieces of 1 MB among threads. Matches in
    // several pieces; the one nearest the start in the find's direction wins.
    build(12000, 1000, {2, 4000, 4001, 9000, 11999});
    for (const Expect& e : {Expect{"the first piece", true, 0, 2}, Expect{"a middle piece", true, 2, 4000},
                            Expect{"within one piece", true, 4000, 4001}, Expect{"far on", true, 4001, 9000},
                            Expect{"the very last", true, 9000, 11999}, Expect{"past the last", true, 11999, -1},
                            Expect{"backward", false, 11999, 9000}, Expect{"backward far", false, 9000, 4001},
                            Expect{"backward to the first", false, 4000, 2}, Expect{"before the first", false, 2, -1}})
        check(e, find(e.forward, e.from));
}

// Shared out, every message of a piece is matched, the last one too: texts
// of 200 KB (20 MB in all, pieces of a few messages each), one marker in
// the middle, and finds towards it from every start up to twelve messages
// away, so that for some start the marker is the last message of a piece,
// forward and backward.
TEST_F(TextFind, SharedOutEveryMessageOfAPieceIsMatched) {
    build(100, 200 * 1000, {50});
    for (std::uint32_t from = 38; from < 50; ++from)
        check(Expect{"forward", true, from, 50}, find(true, from));
    for (std::uint32_t from = 51; from <= 62; ++from)
        check(Expect{"backward", false, from, 50}, find(false, from));
}

TEST_F(TextFind, StopCheckEndsAFind) {
    build(12000, 1000, {11999});
    int asked = 0;
    const viewer::FindOutcome shared = find(true, 0, [&] { return ++asked > 0; });
    EXPECT_EQ(shared.kind, viewer::FindOutcome::Kind::stopped);
    EXPECT_GE(asked, 1);
    // Alone (a shorter stretch), the check comes after each megabyte of text.
    asked = 0;
    const viewer::FindOutcome alone = find(false, 3000, [&] { return ++asked > 0; });
    EXPECT_EQ(alone.kind, viewer::FindOutcome::Kind::stopped);
    EXPECT_EQ(asked, 1);
}

// A message whose one row makes (a+)+Q backtrack far past PCRE2's limit:
// the stop is looked at inside that match, before the limit is reached, so
// Esc from the first look stops the find at once. Without a stop the same
// find still fails on the limit.
TEST_F(TextFind, StopReachesInsideABacktrackingMatch) {
    PacketBuilder builder;
    TestMessage m;
    m.text = "plain words\r\n";
    builder.add(m);
    m.text = "plain words\r\n" + std::string(40, 'a') + " Q\r\n";
    builder.add(m);
    const std::string path = dir.file("FIND.PKT");
    write_bytes(path, builder.bytes());
    ASSERT_TRUE(packet.file.open(path, platform::File::Mode::read));
    for (const auto& record : builder.records()) packet.index.push_back({record.record_start, record.text_start, 0});
    packet.length = static_cast<std::int64_t>(builder.bytes().size());

    int asked = 0;
    const viewer::FindOutcome stopped = find(true, 0, [&] { return ++asked > 0; }, "(a+)+Q");
    EXPECT_EQ(stopped.kind, viewer::FindOutcome::Kind::stopped);
    EXPECT_EQ(asked, 1);
    // Asked again and again inside the match, and never yes.
    asked = 0;
    const viewer::FindOutcome failed = find(true, 0, [&] { return ++asked < 0; }, "(a+)+Q");
    ASSERT_EQ(failed.kind, viewer::FindOutcome::Kind::failed);
    EXPECT_EQ(failed.failure, "match limit exceeded");
    EXPECT_GT(asked, 10);
    // The message shown is matched under the same stop.
    text::TextPattern pattern;
    ASSERT_TRUE(pattern.compile("(a+)+Q"));
    text::TextRows shown;
    shown.text = std::string(40, 'a') + " Q\n";
    shown.starts = {0, static_cast<std::uint32_t>(shown.text.size())};
    asked = 0;
    for (bool forward : {true, false}) {
        const auto stop = [&] { return ++asked > 0; };
        const viewer::FindOutcome outcome =
            forward ? viewer::find_forward(packet, buffer, kColumns, text::ControlLines::shown, pattern, shown, {0, 0, 0}, stop)
                    : viewer::find_backward(packet, buffer, kColumns, text::ControlLines::shown, pattern, shown, {0, 1, 0}, stop);
        EXPECT_EQ(outcome.kind, viewer::FindOutcome::Kind::stopped) << forward;
    }
    EXPECT_EQ(asked, 2);
}

}  // namespace
