// The find over a whole network from the node list: the hit list, opening a
// hit in a loose and a zipped packet, Esc while it searches, and the search
// again after a hit's packet was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "host/node_packets.h"
#include "netpick/network_find.h"
#include "netpick/network_picker.h"
#include "platform/files/files.h"
#include "screen/keyboard.h"
#include "support/network_host.h"
#include "support/packet_builder.h"
#include "support/packet_test.h"
#include "support/zip_fixture.h"
#include "text/text_pattern.h"

namespace fs = std::filesystem;
using namespace screen::key;

namespace {

// Keeps the screen at every key the program waits for. Keys a find would
// see at once are given in two more scripts: `late_keys` arrive at the
// `late_at`th look at the keyboard after the script ran out (pressed while
// the find runs), `after_keys` when the program waits for a key after that
// (pressed once the find is done).
class FindConsole : public ProgressRecordingConsole {
public:
    platform::InputEvent read_event() override {
        if (keys_left() == 0) {
            for (int key : after_keys) add_key(key);
            after_keys.clear();
        }
        if (keys_left() > 0) at_key.push_back(text());
        return ProgressRecordingConsole::read_event();
    }
    std::optional<platform::InputEvent> peek_event() override {
        if (keys_left() == 0 && !late_keys.empty() && ++looks_after_script == late_at) {
            for (int key : late_keys) add_key(key);
            late_keys.clear();
        }
        return ProgressRecordingConsole::peek_event();
    }
    std::vector<std::string> at_key;
    std::vector<int> late_keys, after_keys;
    int late_at = 0;
    int looks_after_script = 0;
};

struct Opened {
    std::string path;
    std::string archive;   // empty for a loose one
    std::string bytes;
    netpick::PacketStart start;
};

std::string packet_of(const std::vector<std::string>& titles_and_texts) {
    PacketBuilder packet;
    for (std::size_t i = 0; i + 1 < titles_and_texts.size(); i += 2)
        packet.add({.title = titles_and_texts[i], .text = titles_and_texts[i + 1]});
    return std::string(packet.bytes().begin(), packet.bytes().end());
}

class NetworkFindTest : public PacketTest {
protected:
    void SetUp() override {
        PacketTest::SetUp();
        auto owned = std::make_unique<FindConsole>();
        find_console = owned.get();
        recorder = use_console(std::move(owned));
        fs::create_directory(net.path() / "PKTS");
        dir = (net.path() / "PKTS").string();
        write_text(net.file("NET.1"), "NETNAME=TESTNET\r\nNETDIR=" + dir + "\r\nSERVER=12345\r\nCLIENT=34567\r\n");
        write_bytes(dir + "/STATUS.NET", {});
        write_text(dir + "/P0000012.345", packet_of({"Greetings", "nothing here\r\n", "Meeting", "a\r\nthe needle is here\r\n"}));
        make_zip(dir + "/Z0000034.567",
                 {{"Q0000034.567", packet_of({"Zipped one", "zipped needle\r\n", "Other", "no\r\n"}), 794581508}});
    }

    // The keys after those typed so far come once the find is done.
    void run(std::initializer_list<int> keys) {
        find_console->after_keys.insert(find_console->after_keys.end(), keys.begin(), keys.end());
        netpick::run_network_picker(
            1, {net.path().string(), host::day_number(2025, 3, 17)}, memory,
            [](const std::string&, const std::optional<packet::ZipOrigin>&) -> std::optional<packet::Failure> {
                ADD_FAILURE() << "a hit opens through the open-at function";
                return std::nullopt;
            },
            [this](const std::string& path, const std::optional<packet::ZipOrigin>& zip, const netpick::PacketStart& start) {
                opened.push_back({path, zip ? zip->archive_path : "", read_text(platform::resolve_path(path)), start});
                if (during_open) during_open();
                if (zip) fs::remove(path);
                return std::optional<packet::Failure>{};
            });
        EXPECT_EQ(console->keys_left(), 0u);
    }
    void type_find(const std::string& pattern) {
        console->add_key('/');
        console->add_text(pattern);
        console->add_key(enter);
    }
    // Whether the screen at key wait `wait` shows `text`.
    bool shown_at(std::size_t wait, const std::string& text) const {
        return wait < find_console->at_key.size() && find_console->at_key[wait].find(text) != std::string::npos;
    }

    TempDir net;
    std::string dir;
    FindConsole* find_console = nullptr;
    netpick::PickerMemory memory;
    std::vector<Opened> opened;
    std::function<void()> during_open;
};

TEST_F(NetworkFindTest, HitListNamesNodePacketMessageTitleAndLine) {
    type_find("needle");
    run({esc, esc});
    // Waits: node list, '/' ... pattern box keys, the hit list, the node list.
    const std::size_t list = find_console->at_key.size() - 2;
    EXPECT_TRUE(shown_at(list, "2 lines found"));
    EXPECT_TRUE(shown_at(list, "12345     P0000012.345     2 Meeting            the needle is here"));
    EXPECT_TRUE(shown_at(list, "34567    *Q0000034.567     1 Zipped one         zipped needle"));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(memory.find_pattern, "needle");
    // The progress counted the packets.
    ASSERT_FALSE(recorder->shown.empty());
    EXPECT_NE(recorder->shown.back().find("2 of 2 packets, 2 found"), std::string::npos);
}

TEST_F(NetworkFindTest, HitOpensItsLoosePacketAtItsMessageAndRow) {
    type_find("NEEDLE|needle");
    run({enter, esc, esc});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path, dir + "\\P0000012.345");
    EXPECT_EQ(opened[0].archive, "");
    EXPECT_EQ(opened[0].start.message, 1u);
    EXPECT_EQ(opened[0].start.row, 1u);
    EXPECT_EQ(opened[0].start.pattern, "NEEDLE|needle");
    // Back from the packet: the hit list, then Esc to the node list.
    EXPECT_TRUE(shown_at(find_console->at_key.size() - 2, "2 lines found"));
    EXPECT_TRUE(shown_at(find_console->at_key.size() - 1, "Choose a node"));
}

TEST_F(NetworkFindTest, HitInZippedPacketIsUnpackedAndOpenedThroughTheArchivers) {
    type_find("zipped");
    run({enter, esc, esc});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path, "Q0000034.567");
    EXPECT_EQ(opened[0].archive, dir + "\\Z0000034.567");
    EXPECT_EQ(opened[0].bytes, packet_of({"Zipped one", "zipped needle\r\n", "Other", "no\r\n"}));
    EXPECT_EQ(opened[0].start.message, 0u);
    EXPECT_FALSE(fs::exists("Q0000034.567"));
}

TEST_F(NetworkFindTest, EscDuringTheSearchStopsItWithTheHitsSoFar) {
    type_find("needle");
    // Esc at the second look at the keyboard: after the first packet.
    find_console->late_at = 2;
    find_console->late_keys = {esc, esc, esc};
    run({});
    EXPECT_TRUE(opened.empty());
    const std::size_t list = find_console->at_key.size() - 2;
    EXPECT_TRUE(shown_at(list, "1 line found (stopped after 1 of 2 packets)"));
    EXPECT_TRUE(shown_at(list, "P0000012.345"));
    EXPECT_FALSE(shown_at(list, "Q0000034.567"));
}

TEST_F(NetworkFindTest, EscBeforeAnyHitSaysTheFindStopped) {
    type_find("needle");
    find_console->late_at = 1;
    find_console->late_keys = {esc, esc, esc};
    run({});
    EXPECT_TRUE(shown_at(find_console->at_key.size() - 2, "Find stopped."));
}

TEST_F(NetworkFindTest, SaveFromAHitSearchesAgain) {
    // The open stands for a save that drops the first message.
    during_open = [this] {
        write_text(dir + "/P0000012.345", packet_of({"Meeting", "a\r\nthe needle is here\r\n"}));
        find_console->after_keys = {esc, esc};   // once the hits are found again
    };
    type_find("needle");
    run({enter});
    ASSERT_EQ(opened.size(), 1u);
    const std::string& again = find_console->at_key[find_console->at_key.size() - 2];
    EXPECT_NE(again.find("12345     P0000012.345     1 Meeting"), std::string::npos) << again;
    EXPECT_EQ(again.find("P0000012.345     2 "), std::string::npos);
}

TEST_F(NetworkFindTest, NothingFoundSaysSoAndTheNodeListComesBack) {
    type_find("haystack");
    run({esc, esc});
    EXPECT_TRUE(shown_at(find_console->at_key.size() - 2, "Not found!"));
    EXPECT_TRUE(opened.empty());
}

}  // namespace

namespace {

// Many nodes, searched by several threads: the same hits, in the same order,
// as one thread finds them, and a stop keeps the hits of the packets taken
// before it.
class NetworkFindThreads : public ::testing::Test {
protected:
    void SetUp() override {
        settings.packet_dir = dir.path().string();
        for (std::uint32_t i = 1; i <= 40; ++i) {
            host::NodeEntry node;
            node.node_number = 2000 + i;
            for (const char letter : {'P', 'Q'}) {
                const std::string text = i % 3 == 0 ? "a needle for node " + std::to_string(i) + "\r\nand another needle\r\n"
                                                    : "nothing for node " + std::to_string(i) + "\r\n";
                write_text((dir.path() / host::packet_file_name(letter, node.node_number)).string(),
                           packet_of({"Node " + std::to_string(i), text, "Second", letter == 'Q' ? "needle\r\n" : "no\r\n"}));
                node.packets.push_back({.in_zip = false, .letter = letter});
            }
            table.push_back(node);
        }
        ASSERT_TRUE(pattern.compile("needle"));
    }

    netpick::NetworkFind find(unsigned threads, const netpick::FindStop& stop) {
        return netpick::find_in_network(table, settings, pattern, 80, nullptr, stop, threads);
    }

    TempDir dir;
    host::NetworkSettings settings;
    host::NodeTable table;
    text::TextPattern pattern;
};

std::vector<std::string> hit_places(const netpick::NetworkFind& find) {
    std::vector<std::string> places;
    for (const netpick::NetworkHit& hit : find.hits)
        places.push_back(std::to_string(hit.node) + "/" + std::to_string(hit.packet) + "/" +
                         std::to_string(hit.message) + "/" + std::to_string(hit.row) + " " + hit.title + ": " + hit.line);
    return places;
}

TEST_F(NetworkFindThreads, SeveralThreadsFindWhatOneFindsInTheSameOrder) {
    const netpick::NetworkFind alone = find(1, [] { return false; });
    ASSERT_EQ(alone.searched, 80u);
    ASSERT_EQ(alone.hits.size(), 13u * 2 * 2 + 40u);
    for (const unsigned threads : {2u, 4u, 8u}) {
        const netpick::NetworkFind shared = find(threads, [] { return false; });
        EXPECT_EQ(hit_places(shared), hit_places(alone)) << threads << " threads";
        EXPECT_EQ(shared.searched, 80u);
        EXPECT_FALSE(shared.stopped);
        EXPECT_TRUE(shared.problems.empty());
    }
}

TEST_F(NetworkFindThreads, AStopKeepsTheHitsOfThePacketsTakenBeforeIt) {
    int looks = 0;
    // Asked before each packet is taken (and while a slow one is waited for).
    const netpick::NetworkFind stopped = find(4, [&] { return ++looks > 10; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_LE(stopped.searched, 10u);
    const netpick::NetworkFind alone = find(1, [] { return false; });
    std::size_t kept = 0;
    while (kept < alone.hits.size() && table[alone.hits[kept].node].packets.size() * alone.hits[kept].node +
                                               alone.hits[kept].packet < stopped.searched)
        ++kept;
    std::vector<std::string> expected = hit_places(alone);
    expected.resize(kept);
    EXPECT_EQ(hit_places(stopped), expected);
}

}  // namespace
