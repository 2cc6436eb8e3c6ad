// Network mode driven by key scripts: the node list, each node's packet list,
// and the opening of loose and zipped packets, on a host network built here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "netpick/network_picker.h"
#include "platform/files/files.h"
#include "screen/keyboard.h"
#include "support/network_host.h"
#include "support/packet_test.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;
using namespace screen::key;

namespace {

// Also keeps the screen as it was at every key the program waited for.
class KeyWaitConsole : public ProgressRecordingConsole {
public:
    platform::InputEvent read_event() override {
        if (keys_left() > 0 && !in_extended_) {
            at_key.push_back(text());
            screens.push_back(*this);
        }
        const platform::InputEvent event = ProgressRecordingConsole::read_event();
        if (!event.mouse) in_extended_ = event.byte == 0 && !in_extended_;
        return event;
    }
    std::vector<std::string> at_key;
    std::vector<platform::HeadlessConsole> screens;   // cells and attributes at each key

private:
    bool in_extended_ = false;
};

struct Opened {
    std::string path;
    std::string archive;   // empty for a loose packet
    std::string bytes;     // what the file held when it was opened
    std::int32_t entry_index = -1;
};

// Local time is UTC while it lives.
struct UtcTimes {
    UtcTimes() : tz(std::in_place, "TZ", "UTC") { ::tzset(); }
    ~UtcTimes() {
        tz.reset();
        ::tzset();
    }
    std::optional<ScopedEnv> tz;
};

constexpr int kBoxColumn = 3, kBoxRow = 6;                 // the 73 x 13 node box on 80 x 25
constexpr int kPacketColumn = 15, kPacketRow = 7;          // the 50 x 10 packet box

class ChoosersTest : public PacketTest {
protected:
    void SetUp() override {
        PacketTest::SetUp();
        fresh_screen();
        fs::create_directory(net.path() / "PKTS");
        packet_dir = (net.path() / "PKTS").string();
    }

    void fresh_screen() {
        waits = use_console(std::make_unique<KeyWaitConsole>());
        recorder = waits;
    }

    void write_network(const std::string& nodes_lines) {
        write_text(net.file("NET.1"), "NETNAME=TESTNET\r\nNETDIR=" + packet_dir + "\r\n" + nodes_lines);
    }
    void put(const std::string& name, const std::string& bytes) { write_text(packet_dir + "/" + name, bytes); }

    // Runs network mode on the keys; every packet opened is recorded, and the
    // unpacked copy removed as the packet session would.
    void run(std::initializer_list<int> keys) {
        for (int k : keys) console->add_key(k);
        netpick::run_network_picker(1, {net.path().string(), today}, memory,
                                    [this](const std::string& path, const std::optional<packet::ZipOrigin>& zip) {
                                        opened.push_back({path, zip ? zip->archive_path : "",
                                                          read_text(platform::resolve_path(path)),
                                                          zip ? zip->entry_index : -1});
                                        if (zip) fs::remove(path);
                                        if (during_open) during_open();
                                        return failing;
                                    });
        EXPECT_EQ(console->keys_left(), 0u);
    }

    // The rows of a box in the screen kept at key wait `wait`, cut to the box.
    std::vector<std::string> box_at(std::size_t wait, int column, int row, int width, int height) const {
        std::vector<std::string> rows;
        if (wait >= waits->screens.size()) return {"(no such key wait)"};
        for (int r = row; r < row + height; ++r) {
            const std::string line = waits->screens[wait].line(r);
            // Frames are multi-byte UTF-8: cut by cells, not bytes.
            std::u32string cells;
            for (std::size_t i = 0; i < line.size();) {
                const unsigned char c = static_cast<unsigned char>(line[i]);
                const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                cells.push_back(c);
                cells.back() = static_cast<char32_t>(i);   // keep the byte offset of each cell
                i += n;
            }
            const std::size_t from = cells.size() > static_cast<std::size_t>(column) ? cells[column] : line.size();
            const std::size_t to = cells.size() > static_cast<std::size_t>(column + width)
                                       ? static_cast<std::size_t>(cells[column + width])
                                       : line.size();
            rows.push_back(line.substr(from, to - from));
        }
        return rows;
    }
    // The index of the list row that shows the bar at key wait `wait`, or -1.
    int bar_row(std::size_t wait, int column, int first_row, int rows, std::uint8_t bar) const {
        for (int r = 0; r < rows; ++r)
            if (waits->screens.at(wait).attr_at(column, first_row + r) == bar) return r;
        return -1;
    }

    UtcTimes utc;   // the file times below are shown in UTC
    TempDir net;
    std::string packet_dir;
    KeyWaitConsole* waits = nullptr;
    const std::int32_t today = host::day_number(2025, 3, 17);
    netpick::PickerMemory memory;
    std::vector<Opened> opened;
    std::optional<packet::Failure> failing;   // what every packet opened gives back
    std::function<void()> during_open;        // what happens to the disk while a packet is open
};

TEST_F(ChoosersTest, NodeListShowsEachNodeOfTheNetwork) {
    write_network("SERVER=1001\r\nCLIENT=33412\r\nCLIENT=77\r\n");
    write_bytes(packet_dir + "/STATUS.NET",
                status_file({{1001, 18734, 22950, "250307"}, {33412, 2210, 1876, "990101"}}));
    put("P0000001.001", std::string(3000, 'a'));
    put("Q0000001.001", std::string(100, 'b'));
    run({esc});

    EXPECT_EQ(box_at(0, kBoxColumn, kBoxRow, 73, 13),
              (std::vector<std::string>{
                  "┌───────────────────────────┤ Choose a node ├───────────────────────────┐",
                  "│Node        Pending  # Packets     Last         Total: Sent   Received │",
                  "│1001              3k         2  3/07/25 (10 days)     18734k     22950k│",
                  "│33412             0k         0  1/01/99 (9572 days)    2210k      1876k│",
                  "│77                0k         0                            0k         0k│",
                  "│                                                                       │",
                  "│                                                                       │",
                  "│                                                                       │",
                  "│                                                                       │",
                  "│                                                                       │",
                  "│                                                                       │",
                  "│                                                                       │",
                  "└───────────────────────────────────────────────────────────────────────┘",
              }));
    const platform::HeadlessConsole& shown = waits->screens[0];
    EXPECT_EQ(shown.attr_at(kBoxColumn, kBoxRow), 0x5F);
    EXPECT_EQ(shown.attr_at(kBoxColumn + 1, kBoxRow + 1), 0x5E);   // the header
    EXPECT_EQ(shown.attr_at(kBoxColumn + 1, kBoxRow + 2), 0x1F);   // the bar on the first node
    EXPECT_EQ(shown.attr_at(kBoxColumn + 1, kBoxRow + 3), 0x5F);
    EXPECT_EQ(memory.last_node, -1);
    EXPECT_TRUE(opened.empty());
    // Esc leaves the screen as it was before.
    EXPECT_EQ(console->text(), platform::HeadlessConsole().text());
}

// After a packet the node's row and list show the disk as it is now; the other
// nodes are read again on Ctrl-L, the bar staying on its node.
TEST_F(ChoosersTest, RowsShowTheDiskAfterAPacketAndTheNetworkAfterCtrlL) {
    write_network("CLIENT=12345\r\nCLIENT=77\r\n");
    write_bytes(packet_dir + "/STATUS.NET", {});
    put("P0000012.345", std::string(3000, 'a'));
    put("Q0000012.345", "second");
    during_open = [&] {
        put("P0000012.345", std::string(1100, 'a'));          // saved shorter
        fs::remove(packet_dir + "/Q0000012.345");             // sent by the host meanwhile
        put("P0000000.077", std::string(5000, 'c'));          // new mail for the other node
        write_network("CLIENT=5\r\nCLIENT=12345\r\nCLIENT=77\r\n");
    };

    run({enter, enter,   // the first packet of 12345
         esc,            // its list, now one packet
         ctrl_l,         // the node list, read again
         esc});

    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(box_at(2, kPacketColumn, kPacketRow, 50, 4)[2].substr(0, 32), "│      P0000012.345     1100  ");
    EXPECT_EQ(box_at(2, kPacketColumn, kPacketRow, 50, 4)[3], "│                                                │");
    // Back in the node list: 12345's row is new, 77's is as it was read first.
    EXPECT_EQ(box_at(3, kBoxColumn, kBoxRow + 2, 73, 2),
              (std::vector<std::string>{
                  "│12345             1k         1                            0k         0k│",
                  "│77                0k         0                            0k         0k│",
              }));
    EXPECT_EQ(box_at(4, kBoxColumn, kBoxRow + 2, 73, 3),
              (std::vector<std::string>{
                  "│5                 0k         0                            0k         0k│",
                  "│12345             1k         1                            0k         0k│",
                  "│77                4k         1                            0k         0k│",
              }));
    EXPECT_EQ(bar_row(4, kBoxColumn + 1, kBoxRow + 2, 10, 0x1F), 1);   // still on 12345
}

// A packet that cannot be opened is named in a box; after a key the list is
// back with the bar on that packet, which can be chosen again.
TEST_F(ChoosersTest, APacketThatCannotBeOpenedIsNamedAndTheListComesBack) {
    write_network("CLIENT=12345\r\n");
    write_bytes(packet_dir + "/STATUS.NET", {});
    put("P0000012.345", "first");
    put("Q0000012.345", "second");
    failing = packet::Failure{"No messages in packet"};

    run({enter, down, enter,   // the second packet: refused
         'x',                  // the box goes
         enter,                // the same packet again
         'x', esc, esc});

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].path, packet_dir + "\\Q0000012.345");
    EXPECT_EQ(opened[1].path, opened[0].path);
    EXPECT_EQ(box_at(3, 19, 10, 41, 4), (std::vector<std::string>{
                                             "┌───────────────────────────────────────┐",
                                             "│No messages in packet                  │",
                                             "│Press a key.                           │",
                                             "└───────────────────────────────────────┘",
                                         }));
    EXPECT_EQ(waits->screens.at(3).attr_at(19, 10), 0x4F);
    EXPECT_EQ(bar_row(4, kPacketColumn + 1, kPacketRow + 2, 7, 0x70), 1);
    EXPECT_EQ(memory.last_packet, -1);
}

TEST_F(ChoosersTest, ChosenNodesPacketsAreListedAndOpened) {
    write_network("SERVER=1001\r\nCLIENT=12345\r\n");
    write_bytes(packet_dir + "/STATUS.NET", {});
    put("P0000012.345", "first");
    put("Q0000012.345", "second");
    put("X0000012.345", "never listed");
    set_mtime(packet_dir + "/P0000012.345", 794581508);   // 13:05:08 on 7 March 1995, local time
    set_mtime(packet_dir + "/Q0000012.345", 794581508);

    run({down, enter,          // the second node
         down, enter,          // its second packet is opened
         esc,                  // the list is back with the bar on it; Esc goes back to the nodes
         enter,                // the same node again: its list starts on the first packet
         esc, esc});

    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path, packet_dir + "\\Q0000012.345");
    EXPECT_EQ(opened[0].archive, "");
    EXPECT_EQ(opened[0].bytes, "second");

    EXPECT_EQ(box_at(2, kPacketColumn, kPacketRow, 50, 10),
              (std::vector<std::string>{
                  "┌─────────────┤ Packets for 12345 ├──────────────┐",
                  "│ Zip? Filename         Size     Date      Time  │",
                  "│      P0000012.345        5  3-07-95   1:05:08p │",
                  "│      Q0000012.345        6  3-07-95   1:05:08p │",
                  "│                                                │",
                  "│                                                │",
                  "│                                                │",
                  "│                                                │",
                  "│                                                │",
                  "└────────────────────────────────────────────────┘",
              }));
    const int list_column = kPacketColumn + 1, list_row = kPacketRow + 2;
    EXPECT_EQ(waits->screens[2].attr_at(kPacketColumn, kPacketRow), 0x1E);
    EXPECT_EQ(bar_row(2, list_column, list_row, 7, 0x70), 0);   // a new list starts on its first packet
    EXPECT_EQ(bar_row(4, list_column, list_row, 7, 0x70), 1);   // back after viewing: on the packet viewed
    EXPECT_EQ(bar_row(5, kBoxColumn + 1, kBoxRow + 2, 10, 0x1F), 1);   // the node list: on the node chosen
    EXPECT_EQ(bar_row(6, list_column, list_row, 7, 0x70), 0);
    EXPECT_EQ(memory.last_node, -1);
    EXPECT_EQ(memory.last_packet, -1);
}

TEST_F(ChoosersTest, NetworkWithoutNodesShowsAnEmptyList) {
    write_network("");
    write_bytes(packet_dir + "/STATUS.NET", status_file({{5, 1, 1, "250101"}}));
    run({enter, down, enter, esc});
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(waits->at_key.size(), 4u);
    // No packet list ever opens: every wait shows the same empty node list.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::vector<std::string> box = box_at(i, kBoxColumn, kBoxRow, 73, 13);
        EXPECT_EQ(box[1], "│Node        Pending  # Packets     Last         Total: Sent   Received │") << i;
        EXPECT_EQ(box[2], "│" + std::string(71, ' ') + "│") << i;
        EXPECT_EQ(waits->at_key[i], waits->at_key[0]) << i;
    }
}

TEST_F(ChoosersTest, NodeWithoutPacketsSaysSoAndGoesBack) {
    write_network("CLIENT=600\r\nCLIENT=500\r\n");
    write_bytes(packet_dir + "/STATUS.NET", {});
    put("P0000000.500", "for the other node");
    run({enter, 'x', down, enter, esc, esc});
    EXPECT_EQ(box_at(1, kPacketColumn, kPacketRow, 50, 10),
              (std::vector<std::string>{
                  "┌──────────────┤ Packets for 600 ├───────────────┐",
                  "│ Zip? Filename         Size     Date      Time  │",
                  "│                                                │",
                  "│                                                │",
                  "│No packets for this node - press a key          │",
                  "│                                                │",
                  "│                                                │",
                  "│                                                │",
                  "│                                                │",
                  "└────────────────────────────────────────────────┘",
              }));
    // After the one key the node list is back; the other node's list opens.
    EXPECT_EQ(bar_row(2, kBoxColumn + 1, kBoxRow + 2, 10, 0x1F), 0);
    EXPECT_NE(waits->at_key[4].find("Packets for 500"), std::string::npos);
    EXPECT_TRUE(opened.empty());
}

class ZippedChoiceTest : public ChoosersTest {
protected:
    void SetUp() override {
        ChoosersTest::SetUp();
        write_network("SERVER=12345\r\n");
        write_bytes(packet_dir + "/STATUS.NET", {});
        make_zip(packet_dir + "/Z0000012.345", {{"A0000012.345", "other", 794581508},
                                                  {"p0000012.345", "the zipped packet", 794581508}});
    }
    // Stand-in archivers on PATH, in front of the built ones.
    void install_pkunzip(const std::string& body, const std::string& interpreter = "/bin/sh") {
        fs::create_directories(tools.path() / "bin");
        const std::string script = tools.file("bin/PKUNZIP.EXE");
        write_text(script, "#!" + interpreter + "\n" + body);
        ::chmod(script.c_str(), 0755);
        path.reset();   // the old value back first, so that the new one is not undone
        path = std::make_unique<ScopedEnv>("PATH", (tools.path() / "bin").string() + ":/usr/bin:/bin");
    }
    TempDir tools;
    std::unique_ptr<ScopedEnv> path;
};

TEST_F(ZippedChoiceTest, ZippedPacketIsUnpackedHereAndOpenedWithItsArchive) {
    run({enter, down, enter, esc, esc});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path, "P0000012.345");
    EXPECT_EQ(opened[0].archive, packet_dir + "\\Z0000012.345");
    EXPECT_EQ(opened[0].bytes, "the zipped packet");
    // PKUNZIP ran on a cleared screen in light grey on black.
    ASSERT_EQ(recorder->at_child.size(), 1u);
    EXPECT_EQ(recorder->at_child[0], "Swapping..." + std::string(25, '\n'));
    EXPECT_EQ(recorder->attributes_at_child[0], 0x07);
    EXPECT_EQ(box_at(1, kPacketColumn, kPacketRow + 2, 50, 2),
              (std::vector<std::string>{"│  *   A0000012.345        5  3-07-95   1:05:08p │",
                                        "│  *   P0000012.345       17  3-07-95   1:05:08p │"}));
    // After viewing, the list is back with the bar on that packet.
    EXPECT_EQ(bar_row(3, kPacketColumn + 1, kPacketRow + 2, 7, 0x70), 1);
}

TEST_F(ZippedChoiceTest, FileOfThatNameHereIsLeftAloneAndNothingIsUnpacked) {
    for (const char* name : {"P0000012.345", "p0000012.345"}) {
        SCOPED_TRACE(name);
        fresh_screen();
        opened.clear();
        write_text(dir.file(name), "the sysop's own file");
        run({enter, down, enter, 'x', esc, esc});
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(console->child_runs, 0);
        EXPECT_EQ(read_text(dir.file(name)), "the sysop's own file");
        EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{name});
        EXPECT_EQ(box_at(3, 19, 10, 41, 5), (std::vector<std::string>{
                                                 "┌───────────────────────────────────────┐",
                                                 "│Error: there is already a file named   │",
                                                 "│P0000012.345                           │",
                                                 "│in the current directory - Press a key.│",
                                                 "└───────────────────────────────────────┘",
                                             }));
        EXPECT_EQ(waits->screens.at(3).attr_at(19, 10), 0x4F);
        // After the key the packet list is back.
        EXPECT_NE(waits->at_key.at(4).find("Packets for 12345"), std::string::npos);
        fs::remove(dir.file(name));
    }
}

TEST_F(ZippedChoiceTest, PkunzipThatFailsIsReportedAndNothingIsOpened) {
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"exits with an error", "echo 'PKUNZIP: broken archive'\nexit 3\n"},
        {"says it worked but leaves no file", "exit 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_screen();
        install_pkunzip(c.script);
        run({enter, enter, 'x', esc, esc});
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(box_at(2, 19, 10, 41, 4), (std::vector<std::string>{
                                                 "┌───────────────────────────────────────┐",
                                                 "│PKUNZIP could not unpack A0000012.345  │",
                                                 "│Press a key.                           │",
                                                 "└───────────────────────────────────────┘",
                                             }));
        EXPECT_NE(waits->at_key.at(3).find("Packets for 12345"), std::string::npos);
        // The list stands on the screen it stood on before, not on "Swapping...".
        EXPECT_EQ(waits->at_key.at(2).find("Swapping"), std::string::npos) << waits->at_key.at(2);
        EXPECT_EQ(waits->at_key.at(3).find("Swapping"), std::string::npos) << waits->at_key.at(3);
        EXPECT_TRUE(directory_listing(dir.path()).empty());
    }
}

TEST_F(ZippedChoiceTest, PkunzipThatCannotStartIsReportedAndTheListComesBack) {
    install_pkunzip("", "/no/such/shell");
    run({enter, enter, 'x', esc, esc});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(box_at(2, 14, 10, 52, 4), (std::vector<std::string>{
                                             "┌──────────────────────────────────────────────────┐",
                                             "│Error running PKUNZIP (No such file or directory) │",
                                             "│Press a key.                                      │",
                                             "└──────────────────────────────────────────────────┘",
                                         }));
    EXPECT_EQ(waits->screens.at(2).attr_at(14, 10), 0x4F);
    EXPECT_NE(waits->at_key.at(3).find("Packets for 12345"), std::string::npos);
    EXPECT_TRUE(directory_listing(dir.path()).empty());
}

TEST_F(ZippedChoiceTest, ArchiveWithDataDescriptorsIsUnpackedToo) {
    write_bytes(packet_dir + "/Z0000012.345", raw_zip({{"P0000012.345", "streamed packet", 0, 0, true},
                                                         {"Q0000012.345", "second", 0, 0, true}}));
    run({enter, down, enter, esc, esc});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path, "Q0000012.345");
    EXPECT_EQ(opened[0].bytes, "second");
}

// Two entries of one name, or of names that differ only in case, are listed
// both, and each opens as itself, with its place in the archive handed on
// for the way back.
TEST_F(ZippedChoiceTest, EachOfTwinEntriesOpensItself) {
    struct Case {
        const char* what;
        std::string second_name;
    };
    for (const Case& c : {Case{"one name twice", "P0000012.345"}, Case{"names differing in case", "p0000012.345"}}) {
        SCOPED_TRACE(c.what);
        fresh_screen();
        opened.clear();
        write_bytes(packet_dir + "/Z0000012.345",
                    raw_zip({{"A0000012.345", "other"}, {"P0000012.345", "first twin"}, {c.second_name, "second twin"}}));
        run({enter, down, down, enter, up, enter, esc, esc});
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0].path, "P0000012.345");
        EXPECT_EQ(opened[0].bytes, "second twin");
        EXPECT_EQ(opened[0].entry_index, 2);
        EXPECT_EQ(opened[1].path, "P0000012.345");
        EXPECT_EQ(opened[1].bytes, "first twin");
        EXPECT_EQ(opened[1].entry_index, 1);
    }
}

}  // namespace

namespace {

// The node list's rows start on screen row 8, the packet list's on row 9.
TEST_F(ChoosersTest, ClicksChooseANodeAndAPacketAndTheWheelMovesTheBar) {
    write_network("SERVER=1001\r\nCLIENT=12345\r\n");
    write_bytes(packet_dir + "/STATUS.NET", {});
    put("P0000012.345", "first");
    put("Q0000012.345", "second");
    console->add_click(20, kBoxRow + 3);         // the second node: the bar moves there
    console->add_click(60, kBoxRow + 3);         // and again: chosen
    console->add_wheel(30, 12, false);           // its packets: the bar to the second
    console->add_click(2, kPacketRow + 3);       // outside the box: nothing
    console->add_click(30, kPacketRow + 3);      // on the bar: opened
    run({esc, esc});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path, packet_dir + "\\Q0000012.345");
}

TEST_F(ChoosersTest, AClickClosesTheNoPacketsBox) {
    write_network("CLIENT=600\r\n");
    write_bytes(packet_dir + "/STATUS.NET", {});
    console->add_keys({enter});
    console->add_wheel(30, 12, true);   // not an answer
    console->add_click(30, 12);
    run({esc});
    ASSERT_GE(waits->at_key.size(), 3u);
    EXPECT_NE(waits->at_key[1].find("No packets for this node"), std::string::npos);
    EXPECT_EQ(waits->at_key.back().find("No packets for this node"), std::string::npos);
    EXPECT_NE(waits->at_key.back().find("Choose a node"), std::string::npos);
}

}  // namespace
