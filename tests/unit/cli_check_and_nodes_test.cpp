// --check and --nodes, called directly with their parameters: the lines and
// JSON they write, the status, and a hub built for the test with known ages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/inspector_output.h"
#include "cli/node_report.h"
#include "cli/packet_check.h"
#include "host/day_number.h"
#include "host/network_settings.h"
#include "host/node_status.h"
#include "netpick/node_chooser.h"
#include "support/inspection.h"
#include "support/network_host.h"
#include "support/packet_builder.h"
#include "support/screen_test.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

// A network's number is its index here: NETWORKID=1 names ALPHANET, and NETWORKID=7 lies outside
// the table.
const packet::NetworkTable kNetworks{{"DIRECTmail", "ALPHANET"}};

// What `run` wrote to the output and the error output, and its status.
Inspection caught(const std::function<int(const cli::InspectorOutput&)>& run) {
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    Inspection result;
    result.status = run({out, errors, false, platform::ColourMode::ansi8});
    // Both streams are read before they are closed, since a tmpfile is deleted on closing.
    result.out = file_contents(out);
    result.errors = file_contents(errors);
    std::fclose(out);
    std::fclose(errors);
    return result;
}

Inspection check(std::vector<std::string> packets, bool json = false) {
    return caught([&](const cli::InspectorOutput& output) { return cli::run_check(packets, json, kNetworks, output); });
}

std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Seconds since 1970 of a day at midnight UTC.
std::int64_t utc_day(int year, int month, int day) {
    // The day difference is widened to 64 bits before the multiplication, so days from 2038 on do
    // not overflow. For 2024-03-11 it is 19793 days, times 86400, giving 1710115200.
    return (static_cast<std::int64_t>(host::day_number(static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                                                       static_cast<std::int16_t>(day))) -
            host::day_number(1970, 1, 1)) *
           86400;
}

Bytes messages_posted(std::initializer_list<std::int64_t> times) {
    PacketBuilder packet;
    // The packet holds the time in 32 bits, so the times given must lie before late January 2038.
    for (const std::int64_t t : times) packet.add({.posted_time = static_cast<std::int32_t>(t)});
    return packet.bytes();
}

// The same packet with its last text cut short by `missing` bytes.
Bytes cut_short(Bytes bytes, std::size_t missing = 2) {
    // The packet must be at least `missing` bytes long, or the unsigned subtraction wraps. Working
    // on a copy leaves the caller's packet whole, which the check test relies on when it goes on
    // to use the same bytes.
    bytes.resize(bytes.size() - missing);
    return bytes;
}

// A host whose network 1 is a small hub: SERVER 12345, CLIENTs 77, 5, 12345
// again and 900, on 2024-03-11.
class SmallHub : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        fs::create_directories(host.path() / "NET" / "PKTS");
        ASSERT_TRUE(write_sys_paths(host.file("SYSPATHS.CFG"), (host.path() / "NET").string()));
        // The order of these lines is the order the reports must keep: 5 comes before 900 because
        // it is named first, not by number. The second 12345 must not give the server another
        // line.
        write_text(host.file("NET/NET.1"), "NETDIR=" + pkts() + "\r\nSERVER=12345\r\nCLIENT=77\r\nCLIENT=5\r\n"
                                           "CLIENT=12345\r\nCLIENT=900\r\n");
        // Node 5 is left out on purpose, so it has mail waiting but no last contact. The dates are
        // year, month, day: "240101" is reported as 2024-01-01.
        write_bytes(host.file("NET/PKTS/STATUS.NET"),
                    status_file({{12345, 1, 2, "240101"}, {77, 0, 0, "240310"}, {900, 0, 0, "240309"}}));
        // The newer message comes first, and the zipped packet below holds one a day older than
        // both, so the oldest time of node 12345 has to be found across messages and across
        // packets.
        loose = messages_posted({utc_day(2024, 3, 10), utc_day(2024, 3, 9)});
        write_bytes(in_pkts("P0000012.345"), loose);
        zipped = cut_short(messages_posted({utc_day(2024, 3, 8)}));
        make_zip(in_pkts("Z0000012.345"), {{"A0000012.345", as_text(zipped), 794581508}});
        // The digits on both sides of the dot form the node number: 0000000 and 005 give node 5,
        // as 0000012 and 345 give 12345.
        write_bytes(in_pkts("P0000000.005"), messages_posted({utc_day(2024, 3, 11)}));
        // The extra hour shows that the oldest time is reported to the second, as 01:00:00, and
        // not as a bare day.
        write_bytes(in_pkts("P0000000.900"), messages_posted({utc_day(2024, 2, 1) + 3600}));
    }

    std::string pkts() const { return (host.path() / "NET" / "PKTS").string(); }
    std::string in_pkts(const std::string& name) const { return pkts() + "/" + name; }

    Inspection nodes(std::optional<std::int32_t> stale = std::nullopt, bool json = false) {
        // The day number and the time in seconds are both fixed, at noon of the same day, so the
        // ages do not depend on when the test runs.
        const cli::NodesRequest request{"NETWORKID=1", json, stale, today, utc_day(2024, 3, 11) + 12 * 3600};
        return caught([&](const cli::InspectorOutput& output) { return cli::run_nodes(request, kNetworks, output); });
    }

    const std::int32_t today = host::day_number(2024, 3, 11);
    Bytes loose, zipped;
    // Declaration order matters from here: the two scoped members take their paths from `host` and
    // `work`, so these must be constructed first, and they are destroyed after them.
    TempDir host;
    TempDir work;
    ScopedCurrentDir cwd{work.path()};
    ScopedEnv vbbs{"VBBS", host.path().string()};
};

TEST(CheckPackets, SoundDamagedShortAndMissingPackets) {
    TempDir dir;
    const Bytes two = messages_posted({1, 2});
    // Offset of the second message's text: one whole record, then the head of the next. The
    // default message serves for measuring because the packet's messages differ from it just in
    // their posted time.
    const std::int64_t second_text = static_cast<std::int64_t>(message_bytes(TestMessage{}).size() +
                                                              message_head_bytes(TestMessage{}).size());
    write_bytes(dir.file("SOUND.PKT"), two);
    write_bytes(dir.file("CUT.PKT"), cut_short(two));
    Bytes tail = two;
    // Three bytes are too few for another message head, so they are reported as message 0 at the
    // offset where the whole records end.
    tail.insert(tail.end(), {1, 2, 3});
    write_bytes(dir.file("TAIL.PKT"), tail);
    write_bytes(dir.file("EMPTY.PKT"), {});
    write_bytes(dir.file("TINY.PKT"), {'x'});
    const std::string sound = dir.file("SOUND.PKT"), cut = dir.file("CUT.PKT"), tail_path = dir.file("TAIL.PKT"),
                      empty = dir.file("EMPTY.PKT"), tiny = dir.file("TINY.PKT");

    // A line holds node, packet and archive, then either "ok" and the message count, or the
    // message number, offset and defect. Node and archive stay empty for a packet named by its
    // path. An empty file is sound with 0 messages, while a single byte is already damage.
    const struct {
        std::string packet;
        int status;
        std::string out;
    } cases[] = {
        {sound, 0, "\t" + sound + "\t\tok\t2\n"},
        {empty, 0, "\t" + empty + "\t\tok\t0\n"},
        {cut, 1, "\t" + cut + "\t\t2\t" + std::to_string(second_text) + "\ttext runs past the end of the file\n"},
        {tail_path, 1, "\t" + tail_path + "\t\t0\t" + std::to_string(two.size()) + "\tbytes after the last whole record\n"},
        {tiny, 1, "\t" + tiny + "\t\t0\t0\tfile shorter than one message header\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packet);
        const Inspection result = check({c.packet});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.errors, "");
    }

    // Several at once: 1 when any is damaged; a packet that cannot be read is
    // named on the error output and is no line.
    const Inspection all = check({sound, dir.file("MISSING.PKT"), cut});
    EXPECT_EQ(all.status, 1);
    // The missing packet leaves no gap: the lines of the sound and the cut packet follow each
    // other, and the check goes on past the failure.
    EXPECT_EQ(all.out, cases[0].out + cases[2].out);
    EXPECT_NE(all.errors.find("Can't access " + dir.file("MISSING.PKT")), std::string::npos) << all.errors;
    EXPECT_EQ(check({sound, empty}).status, 0);

    const Inspection json = check({sound, cut}, true);
    EXPECT_EQ(json.status, 1);
    // The cut message still counts, so "messages" is 2 for both packets; an absent node or archive
    // is null, where the text form leaves the column empty.
    EXPECT_EQ(json.out, "[\n{\"node\":null,\"packet\":\"" + sound + "\",\"archive\":null,\"messages\":2,\"damage\":[]},\n"
                        "{\"node\":null,\"packet\":\"" + cut + "\",\"archive\":null,\"messages\":2,\"damage\":"
                        "[{\"message\":2,\"offset\":" + std::to_string(second_text) +
                        ",\"defect\":\"text runs past the end of the file\"}]}\n]\n");
    EXPECT_EQ(check({}, true).out, "[]\n");
}

TEST_F(SmallHub, CheckOfANetworkNamesTheDamagedZippedEntry) {
    const std::string zip = "Z0000012.345";
    // The zipped packet has a single message, so its text starts right after the one head.
    const std::int64_t text = static_cast<std::int64_t>(message_head_bytes(TestMessage{}).size());
    const Inspection result = check({"NETWORKID=1"});
    EXPECT_EQ(result.status, 1) << result.errors;
    // Node 77 has nothing waiting and gets no line. For node 12345 the loose packet comes before
    // the zipped one, whose line gives the archive's bare name.
    EXPECT_EQ(result.out, "12345\tP0000012.345\t\tok\t2\n"
                          "12345\tA0000012.345\t" + zip + "\t1\t" + std::to_string(text) +
                              "\ttext runs past the end of the file\n"
                          "5\tP0000000.005\t\tok\t1\n"
                          "900\tP0000000.900\t\tok\t1\n");
    // The entry named on its own, as ARCHIVE:ENTRY.
    const Inspection entry = check({in_pkts(zip) + ":A0000012.345"});
    // Named directly, the entry has no node, and the archive column repeats the path as it was
    // given.
    EXPECT_EQ(entry.out, "\tA0000012.345\t" + in_pkts(zip) + "\t1\t" + std::to_string(text) +
                             "\ttext runs past the end of the file\n");
    EXPECT_EQ(check({"NETWORKID=7"}).status, 255);
    EXPECT_TRUE(fs::is_empty(work.path()));   // nothing unpacked
}

TEST_F(SmallHub, NodesTellEveryNodesWaitingMailAndAges) {
    const Inspection result = nodes();
    EXPECT_EQ(result.status, 0) << result.errors;
    // Sizes are those of the packets themselves, so the zipped one counts with its unpacked size
    // and not with that of the archive.
    const std::string bytes_12345 = std::to_string(loose.size() + zipped.size());
    const std::string bytes_one = std::to_string(message_bytes(TestMessage{}).size());
    // For 12345, 2024-01-01 to 2024-03-11 is 31 + 29 + 10 = 70 days. Its 3 messages are 2 loose
    // and the damaged one, which also supplies the oldest time; the last column counts damaged
    // packets. Node 77 has no oldest time and node 5 no contact or days, so those columns are
    // empty.
    EXPECT_EQ(result.out, "12345\tSERVER\t2024-01-01\t70\t2\t" + bytes_12345 + "\t3\t2024-03-08T00:00:00Z\t1\n"
                          "77\tCLIENT\t2024-03-10\t1\t0\t0\t0\t\t0\n"
                          "5\tCLIENT\t\t\t1\t" + bytes_one + "\t1\t2024-03-11T00:00:00Z\t0\n"
                          "900\tCLIENT\t2024-03-09\t2\t1\t" + bytes_one + "\t1\t2024-02-01T01:00:00Z\t0\n");
    // The damaged packet is named, not counted in the status.
    EXPECT_NE(result.errors.find("Z0000012.345:A0000012.345 is damaged: message 1 at byte"), std::string::npos)
        << result.errors;

    const Inspection json = nodes(std::nullopt, true);
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("{\"node\":77,\"role\":\"CLIENT\",\"last_contact\":\"2024-03-10\",\"days\":1,"
                            "\"packets\":0,\"bytes\":0,\"messages\":0,\"oldest\":null,\"damaged\":0}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"node\":5,\"role\":\"CLIENT\",\"last_contact\":null,\"days\":null,"), std::string::npos);
    EXPECT_EQ(json.out.front(), '[');
}

TEST_F(SmallHub, StaleKeepsTheNodesWhoseMailIsNotCollected) {
    // 14 days: 12345's contact is 70 days old, 5 has no contact, 900's
    // oldest message waits for 40 days; 77 has nothing waiting.
    Inspection result = nodes(14);
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> listed;
    // Takes the text before the first tab of each line, which is the node number; `end` is set by
    // the condition before it is used.
    for (std::size_t at = 0, end; (end = result.out.find('\n', at)) != std::string::npos; at = end + 1)
        listed.push_back(result.out.substr(at, result.out.find('\t', at) - at));
    EXPECT_EQ(listed, (std::vector<std::string>{"12345", "5", "900"}));
    // 70 days: only the node without any contact.
    result = nodes(70);
    // The limit itself is not stale: 12345's contact is exactly 70 days old and drops out, while a
    // missing contact counts as stale at this limit too.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.substr(0, 2), "5\t");
    // The first line break is also the last character, so there is exactly one line.
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1);
    // Nothing stale: status 0 and no line (an empty array for JSON).
    fs::remove(in_pkts("P0000000.005"));
    // Without its packet node 5 has nothing waiting, and a missing contact alone does not make a
    // node stale. Each call reads the folder again, so the removal shows at once.
    EXPECT_EQ(nodes(70).status, 0);
    EXPECT_EQ(nodes(70).out, "");
    EXPECT_EQ(nodes(70, true).out, "[]\n");
}

// The screen's node row and --nodes tell the same figures.
TEST_F(SmallHub, TheNodeListShowsTheSameFigures) {
    // Loads the same settings and folder that --nodes reports on, so both views start from the
    // same files.
    const host::NetworkSettings settings = host::load_network_settings(1, (host.path() / "NET").string());
    const host::NodeTable table = host::load_node_table(settings);
    netpick::draw_node_row(table, today, 0, 0, 78, 0, 0x07);
    const std::string row = console->line(0);
    // The division drops the remainder, so the row is expected to show whole kilobytes rounded
    // down: 2047 bytes would read 1k.
    const std::string kilobytes = std::to_string((loose.size() + zipped.size()) / 1024) + "k";
    EXPECT_NE(row.find(" 1/01/24 (70 days)"), std::string::npos) << row;
    EXPECT_NE(row.find("        2 "), std::string::npos) << row;
    EXPECT_NE(row.find(kilobytes), std::string::npos) << row;
    // Searching backwards from position 0 can match just at the start, so this tests the first
    // line's beginning. The date is written differently from the row, but date, days and packet
    // count agree.
    EXPECT_EQ(nodes().out.rfind("12345\tSERVER\t2024-01-01\t70\t2\t", 0), 0u);
}

}  // namespace
