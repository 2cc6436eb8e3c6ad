// netloupe --find: its fields, smartcase, the lines it gives (tab-separated,
// JSON, -c, -l), its statuses as grep's, zipped packets and a network's
// packets, a packet that cannot be read among others, and that nothing is
// ever written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/packet_find.h"
#include "support/inspection.h"
#include "support/network_host.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the search from command lines as a user would type them and compares output, error text and
// status with exact strings. A helper parses the arguments, insists that they ask for a search,
// runs it into two temporary streams and reads both back before closing them. A packet of three
// messages, written afresh before each test of the first fixture, supplies the expected rows; a
// second fixture builds a host directory with one network for searches across nodes. Bad usage is
// checked on the parsed command line alone, while a bad pattern passes parsing and is refused by
// the search itself.
Inspection find(std::vector<const char*> args) {
    const cli::CommandLine line = command_line(std::move(args));
    EXPECT_EQ(line.request, cli::Request::find) << line.problem;
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    Inspection inspection;
    inspection.status = cli::find_in_packets(cli::find_parameters(line), packet::NetworkTable{{"DIRECTmail", "ALPHANET"}},
                                             {out, errors, false, platform::ColourMode::ansi16});
    inspection.out = file_contents(out);
    inspection.errors = file_contents(errors);
    std::fclose(out);
    std::fclose(errors);
    return inspection;
}

// Searched for "meeting" without regard to case, this packet gives five lines: the title and two
// text rows of message 1, the to and title of message 3. Message 2 has none, so the number printed
// must count messages and not matches. Changing a string here shifts rows and counts expected
// further down. The literals are split after \x03 because a hex escape would swallow the hex digit
// that follows.
Bytes mail() {
    PacketBuilder packet;
    packet.add({.from_user = 3, .from_net = 1, .title = "Weekly Meeting", .from_name = "ALICE", .from_node = "12",
                .to_name = "BOB", .to_node = "7", .text = "Hello Bob,\r\nthe meeting moves.\r\n\x03" "5Colour\x03" "0 meeting\r\n"});
    packet.add({.title = "Nothing here", .from_name = "CAROL", .to_name = "", .text = "quiet\r\n"});
    packet.add({.title = "meeting notes", .from_name = "DAVE", .to_name = "MEETING ROOM", .to_node = "9",
                .text = "no match in the text\r\n"});
    return packet.bytes();
}

std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

class CliFind : public ::testing::Test {
protected:
    void SetUp() override { write_bytes(path, mail()); }
    // Has to stay declared before path, whose initialiser calls dir.file(): members are built in
    // the order of their declaration.
    TempDir dir;
    std::string path = dir.file("MAIL.PKT");
};

TEST_F(CliFind, FieldsSmartcaseAndTheLinesAsListAndShowGiveThem) {
    const std::string p = path + "\t";
    // Expected rows follow message order and, within a message, to comes before title and title
    // before text. A search without a match gives status 1 and prints nothing, with or without -c,
    // but with --json it still prints an empty array.
    const struct {
        std::vector<const char*> options;
        std::string out;
        int status;
    } cases[] = {
        // All four fields by default, message by message, each text row once.
        {{"meeting"},
         p + "1\ttitle\tWeekly Meeting\n" + p + "1\ttext\tthe meeting moves.\n" + p + "1\ttext\tColour meeting\n" +
             p + "3\tto\tMEETING ROOM @9 DIRECTmail\n" + p + "3\ttitle\tmeeting notes\n",
         0},
        // A capital letter: case counts.
        {{"Meeting"}, p + "1\ttitle\tWeekly Meeting\n", 0},
        {{"meeting", "--field", "title"}, p + "1\ttitle\tWeekly Meeting\n" + p + "3\ttitle\tmeeting notes\n", 0},
        {{"meeting", "--field", "to", "--field", "TEXT"},
         p + "1\ttext\tthe meeting moves.\n" + p + "1\ttext\tColour meeting\n" + p + "3\tto\tMEETING ROOM @9 DIRECTmail\n",
         0},
        // From as --list shows it: name, user, node, network.
        {{"alice #3 @12 alpha", "--field", "from"}, p + "1\tfrom\tALICE #3 @12 ALPHANET\n", 0},
        {{"^quiet$", "--field", "text"}, p + "2\ttext\tquiet\n", 0},
        // Colour codes leave nothing behind in the text.
        {{"colour meeting", "--field", "text"}, p + "1\ttext\tColour meeting\n", 0},
        {{"nowhere"}, "", 1},
        {{"meeting", "-c"}, path + "\t5\n", 0},
        {{"meeting", "-l"}, path + "\n", 0},
        {{"nowhere", "-c"}, "", 1},
        {{"nowhere", "--json"}, "[]\n", 1},
    };
    for (const auto& c : cases) {
        std::vector<const char*> args = {"--find"};
        // The options begin with the pattern, which has to follow --find directly; the packet path
        // goes last.
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path.c_str());
        SCOPED_TRACE(c.options.front());
        const Inspection found = find(args);
        EXPECT_EQ(found.out, c.out);
        EXPECT_EQ(found.status, c.status);
        EXPECT_EQ(found.errors, "");
    }
    EXPECT_EQ(read_bytes(path), mail());
}

TEST_F(CliFind, JsonIsOneArrayOfTheSameLines) {
    // The capital M makes case count, so "MEETING ROOM" and "meeting notes" stay out and each pass
    // over the packet gives two objects. Naming the same path twice checks that a comma also joins
    // the results of two packets inside one array.
    const Inspection found = find({"--find", "Meeting|quiet", "--json", path.c_str(), path.c_str()});
    std::string packet;
    for (const char c : path) packet += c;
    const std::string one = "{\"packet\":\"" + packet + "\",\"number\":1,\"field\":\"title\",\"line\":\"Weekly Meeting\"},\n"
                            "{\"packet\":\"" + packet + "\",\"number\":2,\"field\":\"text\",\"line\":\"quiet\"}";
    EXPECT_EQ(found.out, "[\n" + one + ",\n" + one + "\n]\n");
    EXPECT_EQ(found.status, 0);
    const Inspection counted = find({"--find", "meeting", "-c", "--json", path.c_str()});
    EXPECT_EQ(counted.out, "[\n{\"packet\":\"" + packet + "\",\"count\":5}\n]\n");
}

// An unreadable packet in the middle is named, the others are still
// searched, and the status is 2 even though something matched.
TEST_F(CliFind, APacketThatCannotBeReadInTheMiddleGivesTwoAndTheRestIsSearched) {
    const std::string damaged = dir.file("DAMAGED.PKT"), missing = dir.file("MISSING.PKT"), last = dir.file("LAST.PKT");
    write_text(damaged, "no packet at all");
    write_bytes(last, mail());
    fs::create_directory(dir.file("FOLDER.PKT"));
    const std::string folder = dir.file("FOLDER.PKT");
    // Two readable packets enclose three paths that fail in different ways: a file that is no
    // packet, a path that does not exist and a directory. The errors are expected in argument
    // order, and the match in the last packet shows that the search went on.
    const Inspection found =
        find({"--find", "Weekly", "--field", "title", path.c_str(), damaged.c_str(), missing.c_str(), folder.c_str(), last.c_str()});
    EXPECT_EQ(found.out, path + "\t1\ttitle\tWeekly Meeting\n" + last + "\t1\ttitle\tWeekly Meeting\n");
    EXPECT_EQ(found.status, 2);
    EXPECT_EQ(found.errors, "netloupe: No messages in packet " + damaged + "\n" + "netloupe: Can't access " + missing +
                                " (No such file or directory)\n" + "netloupe: Can't access " + folder + " (Is a directory)\n");
    // Nothing matched, one unreadable: still 2.
    EXPECT_EQ(find({"--find", "nowhere", path.c_str(), missing.c_str()}).status, 2);
}

TEST_F(CliFind, ABadPatternOrUsageIs255) {
    // "(unclosed" has nine characters and the missing parenthesis is noticed at its end, so the
    // position reported is 10, one past the last character. The command line itself still counts
    // as a valid search.
    const Inspection refused = find({"--find", "(unclosed", path.c_str()});
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(refused.errors, "netloupe: --find: missing closing parenthesis at character 10 of the pattern\n");
    // These fail while the arguments are parsed, so the packet P need not exist.
    const struct {
        std::vector<const char*> args;
        std::string problem;
    } cases[] = {
        {{"--find", "x", "--field", "body", "P"}, "--field takes from, to, title or text, not \"body\""},
        {{"--find", "", "P"}, "--find needs a pattern"},
        {{"--find", "x"}, "--find needs a packet"},
        {{"--find", "x", "-c", "-l", "P"}, "-c and -l do not go together"},
        {{"--list", "-c", "P"}, "-c goes with --find"},
        {{"--field", "title", "--list", "P"}, "--field goes with --find"},
        {{"--find", "x", "--dry-run", "P"}, "--dry-run goes with --delete, --delete-matching or --restore"},
        {{"--find", "x", "--find", "y", "P"}, "--find is given more than once"},
    };
    for (const auto& c : cases) {
        const cli::CommandLine line = command_line(c.args);
        EXPECT_EQ(line.request, cli::Request::bad_usage) << c.problem;
        EXPECT_EQ(line.problem, c.problem);
    }
    // The pattern is converted to the packets' single-byte code page, so é becomes the one byte
    // 0x82. Field names ignore case and a repeat is dropped: TITLE and title leave a single entry.
    const cli::CommandLine line = command_line({"--find", "é", "--field", "TITLE", "--field", "title", "-c", "A", "B"});
    EXPECT_EQ(line.find_pattern, "\x82");   // code page 437
    EXPECT_EQ(line.find_fields, std::vector<cli::MatchField>{cli::MatchField::title});
    EXPECT_TRUE(line.count_only);
    EXPECT_EQ(line.packets, (std::vector<std::string>{"A", "B"}));
}

// A host whose network 1 has nodes with loose and zipped packets.
class CliNetworkFind : public ::testing::Test {
protected:
    // The search finds the packets step by step: VBBS gives the host directory, SYSPATHS.CFG there
    // names NET, and NET.1 names the packet directory and the nodes 12345 and 77. The packet names
    // in the test carry the same numbers, as in P0000012.345 and Z0000000.077.
    void SetUp() override {
        fs::create_directories(host.path() / "NET" / "PKTS");
        ASSERT_TRUE(write_sys_paths(host.file("SYSPATHS.CFG"), (host.path() / "NET").string()));
        write_text(host.file("NET/NET.1"), "NETDIR=" + pkts() + "\r\nSERVER=12345\r\nCLIENT=77\r\n");
        write_bytes(host.file("NET/PKTS/STATUS.NET"), {});
    }
    std::string pkts() const { return (host.path() / "NET" / "PKTS").string(); }
    std::string in_pkts(const std::string& name) const { return pkts() + "/" + name; }

    TempDir host;
    TempDir work;   // the current directory: nothing may appear in it
    // Declared after both directories on purpose: destruction runs in reverse, so the current
    // directory and the environment variable are given up before work and host go.
    ScopedCurrentDir cwd{work.path()};
    ScopedEnv vbbs{"VBBS", host.path().string()};
};

TEST_F(CliNetworkFind, LinesLeadWithNodePacketAndArchiveZippedOnesReadInMemory) {
    write_bytes(in_pkts("P0000012.345"), mail());
    PacketBuilder other;
    other.add({.title = "Zipped meeting", .to_name = ""});
    make_zip(in_pkts("Z0000000.077"), {{"A0000000.077", as_text(other.bytes()), 794581508},
                                       {"B0000000.077", "not a packet", 794581508}});
    const Bytes archive_before = read_bytes(in_pkts("Z0000000.077"));

    const Inspection found = find({"--find", "meeting", "--field", "title", "NETWORKID=1"});
    // The columns are node, packet, archive, message number, field and line. A loose packet leaves
    // the archive column empty, hence the two tabs in a row; without them the later columns would
    // shift between loose and zipped packets.
    EXPECT_EQ(found.out, "12345\tP0000012.345\t\t1\ttitle\tWeekly Meeting\n"
                         "12345\tP0000012.345\t\t3\ttitle\tmeeting notes\n"
                         "77\tA0000000.077\tZ0000000.077\t1\ttitle\tZipped meeting\n");
    EXPECT_EQ(found.status, 2);   // B0000000.077 holds no packet
    EXPECT_NE(found.errors.find("B0000000.077"), std::string::npos) << found.errors;

    // With -l the empty archive column stays too, so the line of a loose packet ends in a tab.
    const Inspection listed = find({"--find", "meeting", "-l", "NETWORKID=1"});
    EXPECT_EQ(listed.out, "12345\tP0000012.345\t\n77\tA0000000.077\tZ0000000.077\n");
    // An entry is named as archive, colon, entry name. The lower-case a0000000.077 still finds
    // A0000000.077 and is printed as it was typed. The status is 0 because the other entry, which
    // holds no packet, is not part of this search.
    const Inspection entry = find({"--find", "zipped", (in_pkts("Z0000000.077") + ":a0000000.077").c_str()});
    EXPECT_EQ(entry.out, in_pkts("Z0000000.077") + ":a0000000.077\t1\ttitle\tZipped meeting\n");
    EXPECT_EQ(entry.status, 0);

    EXPECT_EQ(read_bytes(in_pkts("Z0000000.077")), archive_before);
    EXPECT_TRUE(fs::is_empty(work.path()));
    // The host has no NET.9, and an unknown network gives 255, unlike the 2 for a packet that
    // cannot be read.
    EXPECT_EQ(find({"--find", "x", "NETWORKID=9"}).status, 255);
}

}  // namespace
