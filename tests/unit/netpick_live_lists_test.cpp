// The node list and a packet list while the packet folder changes under them:
// each step waits for the program's own notice (the list showing what the
// folder holds now) before the test changes the folder again. The lists wait
// on the real watch of a real folder; no test sleeps.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "netpick/network_picker.h"
#include "platform/files/files.h"
#include "platform/files/folder_watch.h"
#include "platform/system/system.h"
#include "screen/keyboard.h"
#include "support/network_host.h"
#include "support/packet_test.h"

namespace fs = std::filesystem;
using namespace screen::key;

namespace {

constexpr int kNodeRow = 8, kNodeColumn = 4, kNodeWidth = 71;       // the node list's first row, inside the box
constexpr int kPacketRow = 9, kPacketColumn = 16, kPacketWidth = 48;  // the packet list's
constexpr std::uint8_t kNodeBar = 0x1F, kNodeNormal = 0x5F, kPacketBar = 0x70;

// Cells [column, column + width) of a UTF-8 screen line.
std::string cells(const std::string& line, int column, int width) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(line.size());
    const auto at = [&](int cell) { return starts[std::min<std::size_t>(static_cast<std::size_t>(cell), starts.size() - 1)]; };
    return line.substr(at(column), at(column + width) - at(column));
}

// A step of a test: once the screen shows what `shown` waits for, `then`
// changes the folder or types keys.
struct Step {
    std::string name;
    std::function<bool()> shown;
    std::function<void()> then;
};

// Runs the steps whenever the program waits on its watch with no key typed,
// and keeps what it waited on.
class FolderScriptConsole : public ProgressRecordingConsole {
public:
    FolderScriptConsole() {
        when_idle = [this] {
            while (next < steps.size() && steps[next].shown()) {
                const std::function<void()> then = steps[next++].then;
                if (then) then();
                if (keys_left() > 0) return;
            }
            ++idle_waits;
        };
    }
    // The screen at each key a box read (the lists read theirs through the
    // wait above).
    platform::InputEvent read_event() override {
        if (!in_extended_ && !in_list_wait_) at_key.push_back(text());
        const platform::InputEvent event = ProgressRecordingConsole::read_event();
        in_extended_ = !event.mouse && event.byte == 0 && !in_extended_;
        in_list_wait_ = false;
        return event;
    }
    Wakeup wait_for_input_or(const platform::WakeSource& source, bool or_resize) override {
        in_list_wait_ = true;
        sources.push_back(source);
        return HeadlessConsole::wait_for_input_or(source, or_resize);
    }
    std::vector<Step> steps;
    std::size_t next = 0;
    std::vector<platform::WakeSource> sources;
    std::vector<std::string> at_key;
    int idle_waits = 0;

private:
    bool in_extended_ = false;
    bool in_list_wait_ = false;
};

class LiveListsTest : public PacketTest {
protected:
    void SetUp() override {
        PacketTest::SetUp();
        script = use_console(std::make_unique<FolderScriptConsole>());
        recorder = script;
        fs::create_directory(net.path() / "PKTS");
        packet_dir = (net.path() / "PKTS").string();
        write_bytes(packet_dir + "/STATUS.NET", {});
    }

    void write_network(const std::string& nodes_lines) {
        write_text(net.file("NET.1"), "NETNAME=TESTNET\r\nNETDIR=" + packet_dir + "\r\n" + nodes_lines);
    }
    void put(const std::string& name, std::size_t size) { write_text(packet_dir + "/" + name, std::string(size, 'p')); }
    void step(std::string name, std::function<bool()> shown, std::function<void()> then) {
        script->steps.push_back({std::move(name), std::move(shown), std::move(then)});
    }
    void type(std::initializer_list<int> keys) { console->add_keys(keys); }

    void run(platform::WatchMode mode) {
        netpick::run_network_picker(1, {net.path().string(), today, mode}, memory,
                                    [this](const std::string& path, const std::optional<packet::ZipOrigin>&) {
                                        opened.push_back(path);
                                        if (during_open) during_open();
                                        return failing;
                                    });
        EXPECT_EQ(script->next, script->steps.size()) << "stopped before: " << script->steps[script->next].name;
        EXPECT_EQ(console->keys_left(), 0u);
    }

    std::string node_row(int i) const { return cells(console->line(kNodeRow + i), kNodeColumn, kNodeWidth); }
    std::string packet_row(int i) const {
        return cells(console->line(kPacketRow + i), kPacketColumn, kPacketWidth);
    }
    bool packet_list_shown() const { return console->text().find("Packets for") != std::string::npos; }
    bool node_list_shown() const { return console->text().find("Choose a node") != std::string::npos; }
    int bar(int first_row, int column, int rows, std::uint8_t attribute) const {
        for (int r = 0; r < rows; ++r)
            if (console->attr_at(column, first_row + r) == attribute) return r;
        return -1;
    }
    int node_bar() const { return bar(kNodeRow, kNodeColumn + 20, 10, kNodeBar); }
    int packet_bar() const { return bar(kPacketRow, kPacketColumn + 20, 7, kPacketBar); }
    // The node number's first cell of list row i: yellow when the row is marked.
    std::uint8_t number_attribute(int i) const { return console->attr_at(kNodeColumn, kNodeRow + i); }

    TempDir net;
    std::string packet_dir;
    FolderScriptConsole* script = nullptr;
    const std::int32_t today = host::day_number(2025, 3, 17);
    netpick::PickerMemory memory;
    std::vector<std::string> opened;
    std::optional<packet::Failure> failing;
    std::function<void()> during_open;
};

// Packets that arrive, grow, shrink and leave under a shown node list and a
// shown packet list; the bar stays on its node and its packet, and the mark
// of a changed node lasts until it is chosen.
class LiveListsFollow : public LiveListsTest, public ::testing::WithParamInterface<platform::WatchMode> {};

TEST_P(LiveListsFollow, PacketsThatArriveGrowShrinkAndLeaveChangeTheRowsAndTheBarStays) {
    write_network("CLIENT=1001\r\nCLIENT=77\r\n");
    put("P0000001.001", 1024);

    step("the list as read at the start", [&] { return node_row(1).starts_with("77                0k         0"); },
         [&] {
             EXPECT_EQ(number_attribute(0), kNodeBar);
             EXPECT_EQ(number_attribute(1), kNodeNormal);
             type({down});   // the bar on 77
             put("Q0000000.077", 5000);
         });
    step("a packet arrived for 77", [&] { return node_row(1).starts_with("77                4k         1"); },
         [&] {
             // The row's text as ever; only 77's number is marked, in the bar's blue.
             EXPECT_EQ(node_row(1), "77                4k         1                            0k         0k");
             EXPECT_EQ(number_attribute(1), 0x1E);
             EXPECT_EQ(console->attr_at(kNodeColumn + 2, kNodeRow + 1), kNodeBar);
             EXPECT_EQ(number_attribute(0), kNodeNormal);
             put("P0000001.001", 3000);                        // grows
             write_network("CLIENT=5\r\nCLIENT=1001\r\nCLIENT=77\r\n");   // a node before both
         });
    step("1001 grew and 5 came first", [&] { return node_row(0).starts_with("5 ") && node_row(1).starts_with("1001              2k"); },
         [&] {
             EXPECT_EQ(node_bar(), 2);                      // still on 77
             EXPECT_EQ(number_attribute(1), 0x5E);          // 1001 marked too, in the box's magenta
             EXPECT_EQ(number_attribute(0), kNodeNormal);   // 5 has no mail
             type({enter});   // 77's packets
         });
    step("77's packets", [&] { return packet_list_shown() && packet_row(0).find("Q0000000.077") != std::string::npos; },
         [&] {
             EXPECT_EQ(packet_row(0).substr(0, 27), "      Q0000000.077     5000");
             put("P0000000.077", 200);   // arrives, and is listed before Q
         });
    step("a second packet for 77", [&] { return packet_row(1).find("Q0000000.077") != std::string::npos; },
         [&] {
             EXPECT_EQ(packet_bar(), 1);   // still on Q
             put("Q0000000.077", 10);      // shrinks
         });
    step("Q shrank", [&] { return packet_row(1).substr(0, 27) == "      Q0000000.077       10"; },
         [&] { fs::remove(packet_dir + "/Q0000000.077"); });
    step("Q left", [&] { return packet_row(1).find_first_not_of(' ') == std::string::npos; },
         [&] {
             EXPECT_EQ(packet_bar(), 0);   // the nearest row
             type({esc});
         });
    step("the node list again", [&] { return node_list_shown() && !packet_list_shown(); },
         [&] {
             EXPECT_EQ(node_row(2), "77                0k         1                            0k         0k");
             EXPECT_EQ(number_attribute(2), kNodeBar);   // chosen: no mark any more
             EXPECT_EQ(number_attribute(1), 0x5E);       // 1001 not yet chosen
             type({esc});
         });
    run(GetParam());
    EXPECT_TRUE(opened.empty());
}

INSTANTIATE_TEST_SUITE_P(WatchedAndLookedAt, LiveListsFollow,
                         ::testing::Values(platform::WatchMode::automatic, platform::WatchMode::look),
                         [](const auto& info) {
                             return info.param == platform::WatchMode::automatic ? std::string("Inotify")
                                                                                 : std::string("Poll");
                         });

// While nothing changes, an inotify watch waits on its descriptor alone (no
// moment to wake at, so nothing is read); a look waits for its next second.
TEST_F(LiveListsTest, NothingChangingWakesNothingButTheLookOnceASecond) {
    write_network("CLIENT=1001\r\n");
    put("P0000001.001", 10);
    for (const platform::WatchMode mode : {platform::WatchMode::automatic, platform::WatchMode::look}) {
        script->steps.clear();
        script->next = 0;
        script->sources.clear();
        step("shown", [&] { return node_list_shown(); }, [&] { type({esc}); });
        run(mode);
        ASSERT_FALSE(script->sources.empty());
        const platform::WakeSource& waited = script->sources.front();
        if (mode == platform::WatchMode::automatic) {
            EXPECT_GE(waited.descriptor, 0);
            EXPECT_EQ(waited.at_ms, -1);
        } else {
            EXPECT_EQ(waited.descriptor, -1);
            EXPECT_GT(waited.at_ms, platform::monotonic_ms() - platform::FolderWatch::kLookIntervalMs);
        }
    }
}

// A thousand packets written while the list waits are all shown, the list
// reading again no more than four times a second on the way: each reading
// leaves the list waiting on the watch's descriptor again, a change taken
// too soon after one waits for its moment without it.
TEST_F(LiveListsTest, ABurstOfPacketsIsReadAFewTimesASecond) {
    std::string nodes;
    for (int n = 1; n <= 1000; ++n) nodes += "CLIENT=" + std::to_string(n) + "\r\n";
    write_network(nodes);
    const auto node_packet = [](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "P%07d.%03d", n / 1000, n % 1000);
        return std::string(name);
    };
    int written = 0;
    std::int64_t started = 0;
    std::size_t waits_before = 0;
    const auto write_next_hundred = [&] {
        if (written == 0) {
            started = platform::monotonic_ms();
            waits_before = script->sources.size();
        }
        for (int i = 0; i < 100; ++i) put(node_packet(++written), 100);
    };
    step("shown", [&] { return node_list_shown(); }, write_next_hundred);
    for (int k = 1; k < 10; ++k) step("hundred " + std::to_string(k + 1), [] { return true; }, write_next_hundred);
    std::int64_t elapsed = 0;
    std::size_t waits_on_watch = 0;
    step("the first ten nodes have theirs", [&] { return node_row(9).starts_with("10                0k         1"); },
         [&] { type({end}); });
    step("and the last one", [&] { return node_row(9).starts_with("1000              0k         1"); },
         [&] {
             elapsed = platform::monotonic_ms() - started;
             for (std::size_t i = waits_before; i < script->sources.size(); ++i)
                 waits_on_watch += script->sources[i].descriptor >= 0;
             type({esc});
         });
    run(platform::WatchMode::automatic);
    EXPECT_EQ(written, 1000);
    EXPECT_GE(waits_on_watch, 1u);
    EXPECT_LE(static_cast<std::int64_t>(waits_on_watch), elapsed / netpick::QueueWatch::kReadIntervalMs + 3)
        << "over " << elapsed << " ms";
}

// A box above the list is left alone while the folder changes; the list
// catches up when it is shown again.
TEST_F(LiveListsTest, ABoxAboveTheListIsNotDisturbedAndTheListCatchesUpAfterIt) {
    write_network("CLIENT=1001\r\n");
    put("P0000001.001", 10);
    failing = packet::Failure{"No messages in packet"};
    during_open = [&] { put("Q0000001.001", 4096); };   // arrives while the packet is open
    step("1001's packets", [&] { return packet_list_shown(); }, [&] { type({enter, 'x'}); });
    step("the list after the box", [&] { return packet_row(1).find("Q0000001.001") != std::string::npos; },
         [&] {
             EXPECT_EQ(packet_bar(), 0);
             type({esc});
         });
    step("the node list", [&] { return node_list_shown() && !packet_list_shown(); },
         [&] {
             EXPECT_EQ(node_row(0).substr(0, 30), "1001              4k         2");
             EXPECT_EQ(number_attribute(0), kNodeBar);   // seen in its own list: not marked
             type({esc});
         });
    type({enter});
    run(platform::WatchMode::automatic);
    ASSERT_EQ(opened.size(), 1u);
    // The error box waited for its key over the list as it was when the
    // packet was chosen.
    ASSERT_EQ(script->at_key.size(), 1u);
    EXPECT_NE(script->at_key[0].find("No messages in packet"), std::string::npos);
    EXPECT_EQ(script->at_key[0].find("Q0000001.001"), std::string::npos);
}

TEST(WatchModeTest, NetloupeWatchTurnsFollowingOffOrToLooks) {
    const struct {
        std::optional<std::string> value;
        platform::WatchMode mode;
    } cases[] = {
        {std::nullopt, platform::WatchMode::automatic},
        {"0", platform::WatchMode::off},
        {"poll", platform::WatchMode::look},
        {"1", platform::WatchMode::automatic},
        {"", platform::WatchMode::automatic},
    };
    for (const auto& c : cases) {
        ::unsetenv("NETLOUPE_WATCH");
        std::optional<ScopedEnv> env;
        if (c.value) env.emplace("NETLOUPE_WATCH", *c.value);
        EXPECT_EQ(platform::watch_mode_from_environment(), c.mode) << c.value.value_or("(unset)");
    }
}

}  // namespace
