// Network mode on a real terminal emulator, on the demo host tree: a node
// chosen, a zipped packet unpacked and viewed, a message deleted, and the
// node's archive checked with the system's own unzip afterwards.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "e2e/e2e_test.h"
#include "support/network_host.h"
#include "support/zip_fixture.h"

namespace {

// What a shell command prints, and whether it ended with status 0.
struct CommandOutput {
    bool ok = false;
    std::string text;
};
CommandOutput command_output(const std::string& command) {
    CommandOutput out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, got);
    out.ok = ::pclose(pipe) == 0;
    return out;
}

// The entry names `unzip -Z1` lists: the archive read by another program.
std::vector<std::string> unzip_names(const fs::path& archive) {
    const CommandOutput listing = command_output("unzip -Z1 '" + archive.string() + "'");
    EXPECT_TRUE(listing.ok) << listing.text;
    std::vector<std::string> names;
    std::size_t at = 0;
    for (std::size_t end; (end = listing.text.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(listing.text.substr(at, end - at));
    return names;
}

// The lines inside the box frames on the screen, each without its trailing
// blanks, joined: a text wider than its box goes on over its next lines.
std::string box_text(const VtermTerminal& t) {
    std::string text;
    for (int row = 0; row < 25; ++row) {
        const std::string line = t.row_text(row);
        const std::size_t left = line.find("│"), right = line.rfind("│");
        if (left == std::string::npos || right <= left) continue;
        std::string inside = line.substr(left + 3, right - left - 3);
        inside.erase(inside.find_last_not_of(' ') + 1);
        text += inside;
    }
    return text;
}

class NetworkMode : public ::testing::Test {
protected:

    // From the start to the viewer on the node's first zipped packet,
    // A0000001.001, and Del on its first message; Esc then asks the question.
    void open_zipped_packet_and_delete_the_first_message() {
        ASSERT_TRUE(t.run({kNetloupe, "NETWORKID=1"}, host.environment(), host.work().string())) << t.error();
        ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
        EXPECT_TRUE(t.wait_for_text("1001              1k         3")) << dump(t);
        t.send("\r");
        ASSERT_TRUE(t.wait_for_text("Packets for 1001")) << dump(t);
        t.send(kDown);
        t.send("\r");
        ASSERT_TRUE(t.wait_for_text("Msg number: 1 of 2")) << dump(t);
        EXPECT_TRUE(t.wait_for_text("(A0000001.001)")) << dump(t);
        EXPECT_TRUE(fs::exists(host.work() / "A0000001.001"));
        t.send(kDel);
        ASSERT_TRUE(t.wait_for_text("Status    :  Deleted")) << dump(t);
        t.send(kEsc);
        ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << dump(t);
    }

    // From the packet list back out of the program.
    void leave_both_lists() {
        ASSERT_TRUE(t.wait_for_text("Packets for 1001")) << dump(t);
        t.send(kEsc);
        ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Packets for 1001") == std::string::npos; }))
            << dump(t);
        ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
        t.send(kEsc);
        EXPECT_EQ(t.wait_exit(), 0) << dump(t);
        EXPECT_TRUE(t.wait_for_text("NETLOUPE version")) << dump(t);
        EXPECT_TRUE(t.in_normal_mode());
    }

    // The node's archive made of two entries of one name (or of names that
    // differ only in case): the demo's B packet (one message) first, its A
    // packet (two messages) second. The second is chosen, a message deleted
    // and the packet saved: the second entry, and only it, takes the change.
    void twin_entry_is_viewed_and_saved_as_itself(const std::string& second_name) {
        const std::vector<ZipEntryState> demo = zip_contents(archive.string());
        ASSERT_EQ(demo.size(), 2u);
        const std::string one_message = demo[1].content, two_messages = demo[0].content;
        const std::uint16_t time = dos_time(10, 30, 0), date = dos_date(2020, 1, 1);
        const RawZipEntry first{"A0000001.001", one_message, time, date};
        write_bytes(archive.string(), raw_zip({first, {second_name, two_messages, time, date}}));
        const std::string before_bytes = read_text(archive);
        const std::vector<ZipEntryState> before = zip_contents(archive.string(), false);
        ASSERT_EQ(before.size(), 2u);
        const fs::path original = host.drive_c() / "A0000001.001";
        std::ofstream(original, std::ios::binary) << two_messages;
        const std::vector<std::int64_t> starts = e2e::record_starts(original);
        ASSERT_EQ(starts.size(), 2u);
        const std::string expected = two_messages.substr(static_cast<std::size_t>(starts[1]));

        ASSERT_TRUE(t.run({kNetloupe, "NETWORKID=1"}, host.environment(), host.work().string())) << t.error();
        ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
        t.send("\r");
        ASSERT_TRUE(t.wait_for_text("Packets for 1001")) << dump(t);
        t.send(kDown);
        t.send(kDown);   // the loose packet, the first twin, the second twin
        t.send("\r");
        ASSERT_TRUE(t.wait_for_text("Msg number: 1 of 2")) << dump(t);
        EXPECT_TRUE(t.wait_for_text("(A0000001.001)")) << dump(t);
        t.send(kDel);
        ASSERT_TRUE(t.wait_for_text("Status    :  Deleted")) << dump(t);
        t.send(kEsc);
        ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << dump(t);
        t.send("Y");
        ASSERT_NO_FATAL_FAILURE(leave_both_lists());

        const std::vector<ZipEntryState> after = zip_contents(archive.string(), false);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(read_text(archive).substr(0, 30 + first.name.size() + first.data.size()),
                  before_bytes.substr(0, 30 + first.name.size() + first.data.size()));
        EXPECT_EQ(after[1].name, second_name);
        EXPECT_EQ(after[1].content, expected);
        const CommandOutput test = command_output("unzip -tq '" + archive.string() + "' 2>&1");
        EXPECT_TRUE(test.ok) << test.text;
        EXPECT_EQ(directory_listing(host.work()), std::vector<std::string>{"DEMO.PKT"});
    }

    DemoHost host;
    const fs::path archive = host.drive_c() / "VBBS" / "NET" / "CIRCUIT" / "Z0000001.001";
    VtermTerminal t;
};

TEST_F(NetworkMode, DeletionInAZippedPacketGoesBackIntoTheArchive) {
    const std::vector<ZipEntryState> before = zip_contents(archive.string());
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0].name, "A0000001.001");
    // The packet without its first record, byte for byte.
    const fs::path original = host.drive_c() / "A0000001.001";
    std::ofstream(original, std::ios::binary) << before[0].content;
    const std::vector<std::int64_t> starts = e2e::record_starts(original);
    ASSERT_EQ(starts.size(), 2u);
    const std::string expected = before[0].content.substr(static_cast<std::size_t>(starts[1]));

    ASSERT_NO_FATAL_FAILURE(open_zipped_packet_and_delete_the_first_message());
    t.send("Y");
    ASSERT_NO_FATAL_FAILURE(leave_both_lists());

    // Read back by the system's unzip: the same entries, the packet's new bytes.
    EXPECT_EQ(unzip_names(archive), (std::vector<std::string>{"A0000001.001", "B0000001.001"}));
    const CommandOutput packet = command_output("unzip -p '" + archive.string() + "' A0000001.001");
    EXPECT_TRUE(packet.ok);
    EXPECT_EQ(packet.text, expected);
    EXPECT_TRUE(command_output("unzip -tq '" + archive.string() + "'").ok);
    // The other entry is left as it was stored, compressed bytes and all.
    const std::vector<ZipEntryState> after = zip_contents(archive.string());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], before[1]);
    // Only the demo packet is left in the work folder: the unpacked copy is gone.
    EXPECT_EQ(directory_listing(host.work()), std::vector<std::string>{"DEMO.PKT"});
}

// A node whose clock runs ahead stamps its packets in the future: the saved
// packet, older than its entry by the times, still goes back into the
// archive, and the program ends normally.
TEST_F(NetworkMode, ASaveGoesBackIntoAnEntryStampedInTheFuture) {
    const std::vector<ZipEntryState> demo = zip_contents(archive.string());
    ASSERT_EQ(demo.size(), 2u);
    const std::uint16_t time = dos_time(23, 58, 0), date = dos_date(2099, 12, 31);
    write_bytes(archive.string(), raw_zip({{"A0000001.001", demo[0].content, time, date},
                                           {"B0000001.001", demo[1].content, time, date}}));
    const std::vector<ZipEntryState> before = zip_contents(archive.string());
    const fs::path original = host.drive_c() / "A0000001.001";
    std::ofstream(original, std::ios::binary) << before[0].content;
    const std::vector<std::int64_t> starts = e2e::record_starts(original);
    ASSERT_EQ(starts.size(), 2u);

    ASSERT_NO_FATAL_FAILURE(open_zipped_packet_and_delete_the_first_message());
    t.send("Y");
    ASSERT_NO_FATAL_FAILURE(leave_both_lists());

    const std::vector<ZipEntryState> after = zip_contents(archive.string());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].content, before[0].content.substr(static_cast<std::size_t>(starts[1])));
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(directory_listing(host.work()), std::vector<std::string>{"DEMO.PKT"});
}

// A node's archive given where a packet belongs is never read as one: named
// alone on the command line it is refused in the fatal box; named as
// ARCHIVE:ENTRY its entry is unpacked here, viewed, and put back after a save.
TEST_F(NetworkMode, AnArchiveOnTheCommandLineIsRefusedAndItsEntryIsViewedAndPutBack) {
    const std::string archive_bytes = read_text(archive);
    const std::vector<ZipEntryState> before = zip_contents(archive.string());
    ASSERT_EQ(before.size(), 2u);
    const std::string dos_archive = "C:\\VBBS\\NET\\CIRCUIT\\Z0000001.001";
    {
        VtermTerminal refused;
        ASSERT_TRUE(refused.run({kNetloupe, dos_archive}, host.environment(), host.work().string())) << refused.error();
        ASSERT_TRUE(refused.wait_for_text("An error has occured:")) << dump(refused);
        ASSERT_TRUE(refused.wait_for_text("Press a key to exit...")) << dump(refused);
        EXPECT_NE(box_text(refused).find(dos_archive + " is a zip archive; name a packet in it as ARCHIVE:ENTRY"), std::string::npos)
            << dump(refused);
        refused.send(" ");
        EXPECT_EQ(refused.wait_exit(), 255) << dump(refused);
        EXPECT_EQ(read_text(archive), archive_bytes);
    }

    const fs::path original = host.drive_c() / "A0000001.001";
    std::ofstream(original, std::ios::binary) << before[0].content;
    const std::vector<std::int64_t> starts = e2e::record_starts(original);
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_TRUE(t.run({kNetloupe, dos_archive + ":a0000001.001"}, host.environment(), host.work().string()))
        << t.error();
    ASSERT_TRUE(t.wait_for_text("Msg number: 1 of 2")) << dump(t);
    EXPECT_TRUE(fs::exists(host.work() / "a0000001.001")) << "unpacked into the current directory";
    t.send(kDel);
    ASSERT_TRUE(t.wait_for_text("Status    :  Deleted")) << dump(t);
    t.send(kEsc);
    ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << dump(t);
    t.send("Y");
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_TRUE(t.wait_for_text("NETLOUPE version")) << dump(t);

    EXPECT_EQ(unzip_names(archive), (std::vector<std::string>{"A0000001.001", "B0000001.001"}));
    const CommandOutput packet = command_output("unzip -p '" + archive.string() + "' A0000001.001");
    EXPECT_TRUE(packet.ok);
    EXPECT_EQ(packet.text, before[0].content.substr(static_cast<std::size_t>(starts[1])));
    const std::vector<ZipEntryState> after = zip_contents(archive.string());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(directory_listing(host.work()), std::vector<std::string>{"DEMO.PKT"});
}

// A copy of a node's archive lying in the packet folder as a loose packet:
// chosen, it is named in the error box, and the list comes back.
TEST_F(NetworkMode, AnArchiveLyingAsALoosePacketIsNamedAndTheListComesBack) {
    const fs::path loose = archive.parent_path() / "P0000001.001";
    fs::copy_file(archive, loose, fs::copy_options::overwrite_existing);
    const std::string loose_bytes = read_text(loose);
    ASSERT_TRUE(t.run({kNetloupe, "NETWORKID=1"}, host.environment(), host.work().string())) << t.error();
    ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Packets for 1001")) << dump(t);
    t.send("\r");   // the loose packet comes first
    ASSERT_TRUE(t.wait_for_text("Press a key.")) << dump(t);
    EXPECT_NE(box_text(t).find("C:\\VBBS\\NET\\CIRCUIT\\P0000001.001 is a zip archive; name a packet in it as "
                       "ARCHIVE:ENTRY"),
              std::string::npos)
        << dump(t);
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Press a key.") == std::string::npos; })) << dump(t);
    ASSERT_NO_FATAL_FAILURE(leave_both_lists());
    EXPECT_EQ(read_text(loose), loose_bytes);
    EXPECT_EQ(directory_listing(host.work()), std::vector<std::string>{"DEMO.PKT"});
}

TEST_F(NetworkMode, AnsweringNoLeavesTheArchiveByteForByte) {
    const std::string before = read_text(archive);
    ASSERT_NO_FATAL_FAILURE(open_zipped_packet_and_delete_the_first_message());
    t.send("n");
    ASSERT_NO_FATAL_FAILURE(leave_both_lists());
    EXPECT_EQ(read_text(archive), before);
    EXPECT_EQ(directory_listing(host.work()), std::vector<std::string>{"DEMO.PKT"});
}

// A zipped packet whose every message was deleted and saved is an empty
// entry: choosing it says so each time, the list comes back, and nothing of
// it stays in the work folder.
TEST_F(NetworkMode, AnEmptiedZippedPacketSaysSoEachTimeAndTheSessionGoesOn) {
    ASSERT_NO_FATAL_FAILURE(open_zipped_packet_and_delete_the_first_message());
    t.send("n");
    ASSERT_TRUE(t.wait_for_text("Packets for 1001")) << dump(t);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Msg number: 1 of 2")) << dump(t);
    t.send(kDel);
    t.send(kRight);
    ASSERT_TRUE(t.wait_for_text("Msg number: 2 of 2")) << dump(t);
    t.send(kDel);
    ASSERT_TRUE(t.wait_for_text("Status    :  Deleted")) << dump(t);
    t.send(kEsc);
    ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << dump(t);
    t.send("Y");
    ASSERT_TRUE(t.wait_for_text("Packets for 1001")) << dump(t);
    const std::vector<ZipEntryState> emptied = zip_contents(archive.string());
    ASSERT_EQ(emptied.size(), 2u);
    EXPECT_EQ(emptied[0].content, "");

    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        t.send("\r");
        ASSERT_TRUE(t.wait_for_text("No messages in packet")) << dump(t);
        EXPECT_TRUE(t.screen_text().find("Press a key.") != std::string::npos) << dump(t);
        EXPECT_EQ(directory_listing(host.work()), std::vector<std::string>{"DEMO.PKT"});
        t.send(" ");
        ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("No messages in packet") == std::string::npos; }))
            << dump(t);
        // Back on the list, the bar on the same packet.
        ASSERT_TRUE(t.wait_for_text("Packets for 1001")) << dump(t);
    }
    ASSERT_NO_FATAL_FAILURE(leave_both_lists());
    EXPECT_EQ(directory_listing(host.work()), std::vector<std::string>{"DEMO.PKT"});
    EXPECT_TRUE(command_output("unzip -tq '" + archive.string() + "'").ok);
}

TEST_F(NetworkMode, TwinEntryOfOneNameIsViewedAndSavedAsItself) {
    twin_entry_is_viewed_and_saved_as_itself("A0000001.001");
}

TEST_F(NetworkMode, TwinEntryOfADifferentCaseIsViewedAndSavedAsItself) {
    twin_entry_is_viewed_and_saved_as_itself("a0000001.001");
}

TEST_F(NetworkMode, NodeWithoutPacketsSaysSo) {
    ASSERT_TRUE(t.run({kNetloupe, "NETWORKID=1"}, host.environment(), host.work().string())) << t.error();
    ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
    for (int i = 0; i < 3; ++i) t.send(kDown);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("No packets for this node - press a key")) << dump(t);
    EXPECT_TRUE(t.wait_for_text("Packets for 77")) << dump(t);
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Packets for 77") == std::string::npos; }))
        << dump(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

}  // namespace

namespace {

// A cell shown on a background colour (the demo's texts are all on black).
bool reversed(const e2e::ScreenCell& cell) { return cell.reverse || cell.background > 0; }

// The screen row that shows `text`, or -1, and the column it starts at there.
int row_showing(const VtermTerminal& t, const std::string& text, int& column) {
    for (int row = 0; row < 25; ++row) {
        const std::string shown = t.row_text(row);
        const std::size_t at = shown.find(text);
        if (at == std::string::npos) continue;
        column = 0;
        for (std::size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80;
        return row;
    }
    return -1;
}

TEST_F(NetworkMode, FindInTheWholeNetworkOpensAHitAtItsMessageWithTheMatchReversed) {
    ASSERT_TRUE(t.run({kNetloupe, "NETWORKID=1"}, host.environment(), host.work().string())) << t.error();
    ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
    t.send("/");
    ASSERT_TRUE(t.wait_for_text("Find in every waiting packet (regular expression):")) << dump(t);
    t.send("crackles\r");
    ASSERT_TRUE(t.wait_for_text("1 line found")) << dump(t);
    int column = 0;
    const int hit = row_showing(t, "P0000001.001", column);
    ASSERT_GE(hit, 0) << dump(t);
    EXPECT_NE(t.row_text(hit).find("1001"), std::string::npos) << dump(t);
    EXPECT_NE(t.row_text(hit).find("Can confirm. My line"), std::string::npos) << dump(t);

    // Enter: the packet at that message, the match shown reversed.
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Msg number: 2 of")) << dump(t);
    ASSERT_TRUE(t.wait_for_text("crackles whenever it rains")) << dump(t);
    const int row = row_showing(t, "crackles whenever it rains", column);
    ASSERT_GE(row, 0) << dump(t);
    for (int c = column; c < column + 8; ++c) EXPECT_TRUE(reversed(t.cell(row, c))) << "column " << c << "\n" << dump(t);
    EXPECT_FALSE(reversed(t.cell(row, column + 8))) << dump(t);
    EXPECT_FALSE(reversed(t.cell(row, column - 1))) << dump(t);

    // Esc: the hit list again; Esc: the node list; Esc: out.
    t.send(kEsc);
    ASSERT_TRUE(t.wait_for_text("1 line found")) << dump(t);
    t.send(kEsc);
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("1 line found") == std::string::npos; })) << dump(t);
    ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_EQ(directory_listing(host.work()), std::vector<std::string>{"DEMO.PKT"});
}

}  // namespace
