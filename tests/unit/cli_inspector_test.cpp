// The command-line inspector: --list, --json and --show, their options, the
// lines they write for hostile names and texts, and their failures.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/list_lines.h"
#include "cli/show_message.h"
#include "cli/packet_inspector.h"
#include "packet/message_record.h"
#include "platform/files/files.h"
#include "support/inspection.h"
#include "support/network_host.h"
#include "support/packet_builder.h"
#include "support/scoped_unset_env.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace {

// Checks the inspector on three levels: the parsed command line, the functions that format a
// single message, and whole runs over packet files, at the end through the built program too. For
// single messages, a test message is written to a temporary file and read back by the real record
// reader, so header and address come from there and not from the test. Network numbers index the
// name table: here 0 is DIRECTmail, 1 ALPHANET and 2 BETANET. Whole runs are compared by output,
// error line and status.
packet::NetworkTable two_networks() { return packet::NetworkTable{{"DIRECTmail", "ALPHANET", "BETANET"}}; }

// The header and address block of a test message, as the reader gives them.
struct ReadMessage {
    packet::MessageHeader header;
    packet::AddressBlock address;
};

// Takes the detour through a file because the reader works on an open file. The text of the
// message is not returned; printed() takes it from the test message instead.
ReadMessage read_message(const TestMessage& m) {
    ReadMessage read;
    TempDir dir;
    write_bytes(dir.file("P"), message_bytes(m));
    platform::File file;
    EXPECT_TRUE(file.open(dir.file("P"), platform::File::Mode::read));
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one. After a failure the caller goes on with
    // whatever was filled in.
    EXPECT_EQ(packet::read_message_record(file, read.header, read.address), 1);
    return read;
}

std::string printed(const TestMessage& m, bool colours, platform::ColourMode mode = platform::ColourMode::ansi16) {
    const ReadMessage read = read_message(m);
    // A view into m.text and no copy, so the message has to outlive the call below. The cast only
    // changes the signedness of the bytes.
    const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(m.text.data()), m.text.size());
    return cli::printed_message(read.header, read.address, text, two_networks(), {colours, mode});
}

// The printed text without its header lines (up to the From line).
std::string printed_text(const TestMessage& m, bool colours,
                         platform::ColourMode mode = platform::ColourMode::ansi16) {
    // The cut is made after the From line because it is the last header line, with or without a
    // recipient. Were there no From line, both searches would give npos, npos + 1 wraps to 0 and
    // the whole output would come back, so a comparison with the text alone fails visibly.
    const std::string all = printed(m, colours, mode);
    const std::size_t from = all.find("From      : ");
    return all.substr(all.find('\n', from) + 1);
}

// Nothing but glyphs, line breaks and SGR sequences of our own form.
bool only_glyphs_and_sgr(const std::string& out) {
    // Sequences that end in m are taken out first. Another kind, such as \x1b[2J, does not fit the
    // expression, so its escape byte stays behind and is caught below as a byte under 0x20. Bytes
    // from 0x80 up pass, since the glyphs are written as UTF-8.
    const std::string without_sgr = std::regex_replace(out, std::regex("\x1b\\[[0-9;]*m"), "");
    for (const char c : without_sgr)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) return false;
    return true;
}

}  // namespace

TEST(InspectorOptions, RequestsModifiersAndTheirMisuse) {
    using cli::Request;
    // The defaults let a row end after its last interesting value; an empty problem means that
    // none is expected. The argument is the first packet named, or nullopt when none was, and the
    // rows hold arguments that are only parsed, never opened.
    struct Case {
        const char* name;
        std::vector<const char*> args;
        Request request;
        std::optional<std::string> argument;
        bool json = false;
        bool plain = false;
        std::uint32_t message = 0;
        std::string problem = "";
    };
    // A refused command line still keeps what was parsed: "--show 1 --json P" is bad usage with
    // json set and P as its argument. "--show P" takes P for the number, so no packet is left. The
    // largest number is 4294967295, the end of 32 bits, and one more is refused instead of
    // wrapping to 0. With a bad value and two requests together, the bad value is the one
    // reported.
    const Case cases[] = {
        {"list", {"--list", "P"}, Request::list, "P"},
        {"check", {"--check", "P", "Z.ZIP:E", "NETWORKID=1"}, Request::check, "P"},
        {"check as JSON", {"--check", "--json", "P"}, Request::check, "P", true},
        {"check without a packet", {"--check"}, Request::bad_usage, std::nullopt, false, false, 0,
         "--check needs a packet"},
        {"nodes", {"--nodes", "NETWORKID=1", "--stale", "14", "--json"}, Request::nodes, "NETWORKID=1", true},
        {"nodes of a packet", {"--nodes", "P"}, Request::bad_usage, "P", false, false, 0,
         "--nodes takes a network (NETWORKID=x), not \"P\""},
        {"nodes of two networks", {"--nodes", "NETWORKID=1", "NETWORKID=2"}, Request::bad_usage, "NETWORKID=1", false,
         false, 0, "--nodes takes one packet, not also \"NETWORKID=2\""},
        {"stale goes with nodes", {"--stale", "3", "--list", "P"}, Request::bad_usage, "P", false, false, 0,
         "--stale goes with --nodes"},
        {"stale needs days", {"--nodes", "NETWORKID=1", "--stale", "x"}, Request::bad_usage, "NETWORKID=1", false,
         false, 0, "--stale takes a number of days from 0 to 36500, not \"x\""},
        {"list as json", {"--list", "--json", "P"}, Request::list, "P", true},
        {"json before list", {"--json", "--list", "P"}, Request::list, "P", true},
        {"show", {"--show", "3", "P"}, Request::show, "P", false, false, 3},
        {"show after the packet", {"P", "--show", "3"}, Request::show, "P", false, false, 3},
        {"show plain", {"--show", "3", "--plain", "P"}, Request::show, "P", false, true, 3},
        {"the largest number", {"--show", "4294967295", "P"}, Request::show, "P", false, false, 4294967295u},
        {"number 0", {"--show", "0", "P"}, Request::bad_usage, "P", false, false, 0,
         "--show takes a message number from 1, not \"0\""},
        {"past 32 bits", {"--show", "4294967296", "P"}, Request::bad_usage, "P", false, false, 0,
         "--show takes a message number from 1, not \"4294967296\""},
        {"a sign", {"--show", "+2", "P"}, Request::bad_usage, "P", false, false, 0,
         "--show takes a message number from 1, not \"+2\""},
        {"the packet taken as the number", {"--show", "P"}, Request::bad_usage, std::nullopt, false, false, 0,
         "--show takes a message number from 1, not \"P\""},
        {"no number at all", {"--show"}, Request::bad_usage, std::nullopt, false, false, 0,
         "--show needs a message number"},
        {"show without a packet", {"--show", "2"}, Request::bad_usage, std::nullopt, false, false, 0,
         "--show needs a packet"},
        {"list without a packet", {"--list"}, Request::bad_usage, std::nullopt, false, false, 0,
         "--list needs a packet"},
        {"json alone would open the viewer", {"--json", "P"}, Request::bad_usage, "P", true, false, 0,
         "--json goes with --list, --delete, --delete-matching, --find, --check, --nodes or --trash"},
        {"json with show", {"--show", "1", "--json", "P"}, Request::bad_usage, "P", true, false, 1,
         "--json goes with --list, --delete, --delete-matching, --find, --check, --nodes or --trash"},
        {"plain with list", {"--plain", "--list", "P"}, Request::bad_usage, "P", false, true, 0,
         "--plain goes with --show"},
        {"help with a request", {"--help", "--show", "2"}, Request::bad_usage, std::nullopt, false, false, 2,
         "--help and --show do not go together"},
        {"two requests", {"--list", "--show", "2", "P"}, Request::bad_usage, "P", false, false, 2,
         "--list and --show do not go together"},
        {"a request given twice", {"--show", "1", "--show", "2", "P"}, Request::bad_usage, "P", false, false, 2,
         "--show is given more than once"},
        {"a second packet to list", {"--list", "P", "Q"}, Request::bad_usage, "P", false, false, 0,
         "--list takes one packet, not also \"Q\""},
        {"a second packet to show", {"--show", "1", "P", "Q"}, Request::bad_usage, "P", false, false, 1,
         "--show takes one packet, not also \"Q\""},
        {"help takes no packet", {"--help", "P"}, Request::bad_usage, "P", false, false, 0,
         "--help takes no packet, not \"P\""},
        {"version takes no packet", {"--version", "extra"}, Request::bad_usage, "extra", false, false, 0,
         "--version takes no packet, not \"extra\""},
        {"a value problem comes first", {"--show", "x", "--list", "P"}, Request::bad_usage, "P", false, false, 0,
         "--show takes a message number from 1, not \"x\""},
        {"-- makes --list a packet name", {"--", "--list"}, Request::view, "--list"},
    };
    for (const Case& c : cases) {
        const cli::CommandLine line = command_line(c.args);
        EXPECT_EQ(line.request, c.request) << c.name;
        EXPECT_EQ(line.argument, c.argument) << c.name;
        EXPECT_EQ(line.json, c.json) << c.name;
        EXPECT_EQ(line.plain, c.plain) << c.name;
        // With bad usage the number is not compared, because it may hold whatever was parsed
        // before the problem turned up.
        if (c.request != Request::bad_usage) {
            EXPECT_EQ(line.message, c.message) << c.name;
        }
        EXPECT_EQ(line.problem, c.problem) << c.name;
    }
}

// The JSON members of a text: as shown, then as stored.
std::string json_text(const char* name, const std::string& shown, const std::string& stored) {
    // Each piece begins with its own comma, so the pieces can be strung together after
    // "subtype":n. The values are put in as they are: quotes and backslashes have to be passed
    // already escaped for JSON.
    return std::string(",\"") + name + "\":\"" + shown + "\",\"" + name + "_stored\":\"" + stored + "\"";
}
// For fields without colour codes, where the shown and the stored text are the same.
std::string json_text(const char* name, const std::string& both) { return json_text(name, both, both); }

TEST(InspectorListing, FieldsAsTabLineAndJsonObject) {
    struct Case {
        const char* name;
        TestMessage message;
        std::string tab_line;
        std::string json;
    };
    // A user number of 0 is left out: user 5 at node 1 of network 1 reads "SYSOP #5 @1 ALPHANET",
    // but user 0 at node 0 of network 2 reads "ALL @0 BETANET". Network 9 is past the three names
    // and gives an empty one, which leaves the blank at the end of "@44 ". Times are signed
    // seconds from 1970, so -1 is the last second of 1969. Values a row doesn't set, such as the
    // six-byte text, come from the defaults of TestMessage.
    const Case cases[] = {
        {"a recipient, known networks",
         {.from_user = 5, .to_user = 0, .from_net = 1, .to_net = 2, .posted_time = 794581508, .subtype = 3,
          .date_text = "Tue Mar 07 1995", .title = "Hello", .from_name = "SYSOP", .from_node = "1",
          .to_name = "ALL", .to_node = "0", .text = "12345"},
         "7\t3\tSYSOP #5 @1 ALPHANET\tALL @0 BETANET\tHello\tTue Mar 07 1995\t5\t1995-03-07T13:05:08Z\n",
         "{\"number\":7,\"subtype\":3" + json_text("from", "SYSOP #5 @1 ALPHANET") + json_text("to", "ALL @0 BETANET") +
             json_text("title", "Hello") + json_text("date_text", "Tue Mar 07 1995") +
             ",\"text_length\":5,\"posted_time\":\"1995-03-07T13:05:08Z\"}"},
        {"subtype 105: no recipient, no date; a network past the table",
         {.from_net = 9, .posted_time = 0, .subtype = 105, .title = "Ping", .from_node = "44", .text = ""},
         "7\t105\t@44 \t\tPing\t\t0\t1970-01-01T00:00:00Z\n",
         "{\"number\":7,\"subtype\":105" + json_text("from", "@44 ") + json_text("to", "") + json_text("title", "Ping") +
             json_text("date_text", "") + ",\"text_length\":0,\"posted_time\":\"1970-01-01T00:00:00Z\"}"},
        {"a user number alone makes a recipient; times before 1970",
         {.to_user = 12, .posted_time = -1, .to_name = "", .to_node = "3"},
         "7\t1\tSENDER @1 DIRECTmail\t#12 @3 DIRECTmail\tTitle\tMon Jan 01 1996 12:00\t6\t1969-12-31T23:59:59Z\n",
         "{\"number\":7,\"subtype\":1" + json_text("from", "SENDER @1 DIRECTmail") +
             json_text("to", "#12 @3 DIRECTmail") + json_text("title", "Title") +
             json_text("date_text", "Mon Jan 01 1996 12:00") +
             ",\"text_length\":6,\"posted_time\":\"1969-12-31T23:59:59Z\"}"},
        // As the header panel shows them: a colour code (byte 3 and the
        // character after it) is dropped, also one that a field ends with
        // and that takes the blank after it. The stored text keeps it.
        {"colour codes in every field",
         {.from_user = 5, .from_net = 1, .date_text = "\x03" "3Tue Mar 07",
          .title = "\x03" "5Holiday\x03" "0 greetings from the Attic", .from_name = "SYSOP\x03",
          .to_name = "\x03" "1ALL"},
         "7\t1\tSYSOP#5 @1 ALPHANET\tALL @2 DIRECTmail\tHoliday greetings from the Attic\tTue Mar 07\t6\t"
         "1970-01-01T00:00:00Z\n",
         "{\"number\":7,\"subtype\":1" + json_text("from", "SYSOP#5 @1 ALPHANET", "SYSOP\u2665 #5 @1 ALPHANET") +
             json_text("to", "ALL @2 DIRECTmail", "\u26651ALL @2 DIRECTmail") +
             json_text("title", "Holiday greetings from the Attic",
                       "\u26655Holiday\u26650 greetings from the Attic") +
             json_text("date_text", "Tue Mar 07", "\u26653Tue Mar 07") +
             ",\"text_length\":6,\"posted_time\":\"1970-01-01T00:00:00Z\"}"},
        // Tabs, line breaks and escapes in names become their glyphs, so
        // they cannot split a line or reach a terminal; quotes and
        // backslashes are escaped in JSON.
        {"control bytes, quotes and code page 437 letters",
         {.posted_time = 2147483647, .title = "a\tb\r\nc\x1b[2J", .from_name = "Say \"hi\" \\o/",
          .to_name = "M\x81ller \x03U\xB0"},
         "7\t1\tSay \"hi\" \\o/ @1 DIRECTmail\tM\u00fcller \u2591 @2 DIRECTmail\t"
         "a\u25cbb\u266a\u25d9c\u2190[2J\tMon Jan 01 1996 12:00\t6\t2038-01-19T03:14:07Z\n",
         "{\"number\":7,\"subtype\":1" + json_text("from", "Say \\\"hi\\\" \\\\o/ @1 DIRECTmail") +
             json_text("to", "M\u00fcller \u2591 @2 DIRECTmail", "M\u00fcller \u2665U\u2591 @2 DIRECTmail") +
             json_text("title", "a\u25cbb\u266a\u25d9c\u2190[2J") + json_text("date_text", "Mon Jan 01 1996 12:00") +
             ",\"text_length\":6,\"posted_time\":\"2038-01-19T03:14:07Z\"}"},
    };
    for (const Case& c : cases) {
        const ReadMessage read = read_message(c.message);
        // The number 7 is handed in by the caller and not read from the record, which is why each
        // expected line starts with it. Both output forms are made from this one listed message.
        const cli::ListedMessage listed = cli::listed_message(7, read.header, read.address, two_networks());
        // Both functions append, so the strings have to start empty for an exact comparison.
        std::string line, json;
        cli::append_tab_line(line, listed);
        cli::append_json_object(json, listed);
        EXPECT_EQ(line, c.tab_line) << c.name;
        EXPECT_EQ(json, c.json) << c.name;
    }
}

TEST(InspectorListing, JsonStringsEscapeWhatJsonForbids) {
    std::string out;
    cli::append_json_string(out, std::string("q\" b\\ \x01\x1f\x7f \xe2\x99\xa5", 13));
    EXPECT_EQ(out, "\"q\\\" b\\\\ \\u0001\\u001f\\u007f \xe2\x99\xa5\"");
}

TEST(InspectorShow, HeaderLinesThenTheTextRowByRow) {
    // In the title the byte 3 and the U after it are dropped, and the escape byte becomes an arrow
    // glyph. The last text row has no line break of its own but still gets one in the output.
    TestMessage m{.from_user = 5, .from_net = 1, .to_net = 2, .title = "Re: \x03Uhi\x1b", .from_name = "SYSOP",
                  .to_name = "\x03" "5ALL", .to_node = "0", .text = "First\r\nSecond"};
    EXPECT_EQ(printed(m, false),
              "Title     : Re: hi\u2190\n"
              "\n"
              "To        : ALL @0 BETANET\n"
              "From      : SYSOP #5 @1 ALPHANET\n"
              "First\n"
              "Second\n");
    // An empty name is enough to lose the recipient here because to_user is 0 as well; a user
    // number alone would still make one. The node "0" that is still set does not count as a
    // recipient.
    m.to_name = "";
    EXPECT_EQ(printed(m, true),
              "Title     : Re: hi\u2190\n"
              "From      : SYSOP #5 @1 ALPHANET\n"
              "First\n"
              "Second\n")
        << "no recipient: no empty line and no To line, as in an extract";
}

TEST(InspectorShow, ColoursBecomeSgrOrAreDropped) {
    struct Case {
        const char* name;
        std::string text;
        std::string coloured;   // 16 colours
        std::string plain;
    };
    // Colours carry over within a row, and a row that ends coloured is closed with a reset. In "A,
    // then B" bold red is followed by blue: bold still holds, so blue comes out bright as 94, and
    // the unchanged background 40 is not repeated. The cursor move of three rows leaves three
    // empty rows before x, and 85 letters wrap into 80 and 5.
    const Case cases[] = {
        {"a colour code, back to normal at the line's end", "\x03" "4Hi\x03" "0 there\r\nnext\r\n",
         "\x1b[97;44mHi\x1b[0m there\nnext\n", "Hi there\nnext\n"},
        {"ANSI bright red, then reset", "\x1b[1;31mRed\x1b[0m ok\r\n", "\x1b[91;40mRed\x1b[0m ok\n", "Red ok\n"},
        {"a colour change within the line takes the shortest SGR", "\x1b[1;31mA\x1b[34mB\r\n",
         "\x1b[91;40mA\x1b[94mB\x1b[0m\n", "AB\n"},
        {"blanks on a background are kept in colour, trimmed in plain", "\x1b[44m   \x1b[0m\r\nx\r\n",
         "\x1b[37;44m   \x1b[0m\nx\n", "\nx\n"},
        {"empty lines inside and at the end are kept", "a\r\n\r\nb\r\n\r\n", "a\n\nb\n\n", "a\n\nb\n\n"},
        {"a cursor move leaves rows above", "\x1b[3Bx", "\n\n\nx\n", "\n\n\nx\n"},
        {"a clear screen removes what came before", "gone\r\n\x1b[2J\x1b[Hkept\r\n", "kept\n", "kept\n"},
        {"an empty text prints no row", "", "", ""},
        {"a long line wraps at 80 columns", std::string(85, 'w') + "\r\n",
         std::string(80, 'w') + "\n" + std::string(5, 'w') + "\n", std::string(80, 'w') + "\n" + std::string(5, 'w') + "\n"},
    };
    // The recipient is left empty to keep the header short; printed_text() cuts the header away in
    // any case. Each text is printed twice, so a change to one form cannot slip by in the other.
    for (const Case& c : cases) {
        TestMessage m{.to_name = "", .text = c.text};
        EXPECT_EQ(printed_text(m, true), c.coloured) << c.name;
        EXPECT_EQ(printed_text(m, false), c.plain) << c.name;
    }
    // With 8 colours there is no code 91, so bright red becomes red 31 plus bold 1. The text sets
    // no reset, yet one is expected at the end of the row.
    TestMessage bright{.to_name = "", .text = "\x1b[1;31mRed\r\n"};
    EXPECT_EQ(printed_text(bright, true, platform::ColourMode::ansi8), "\x1b[31;1;40mRed\x1b[0m\n")
        << "8 colours: bright through bold";
    // As on the screen: the VGA palette in direct colour, renditions without colours.
    EXPECT_EQ(printed_text(bright, true, platform::ColourMode::vga),
              "\x1b[38;2;255;85;85;48;2;0;0;0mRed\x1b[0m\n");
    // Without colours, black on white is told by renditions instead: 4 is underline and 7 is
    // reverse video.
    TestMessage bar{.to_name = "", .text = "\x1b[30;47mBar\x1b[0m\r\n"};
    EXPECT_EQ(printed_text(bar, true, platform::ColourMode::none), "\x1b[4;7mBar\x1b[0m\n");
}

TEST(InspectorShow, NoByteOfAHostileTextReachesTheOutputRaw) {
    // Holds sequences that would set a window title, switch screens, ask for the cursor position
    // or reset a terminal, with the one-byte form 0x9b of the escape and bracket among them. The
    // literal is split where a hex digit follows an escape, as in \x9b before 31m and \x1b before
    // c.
    std::string hostile = "\x1b]0;owned\x07\x1b[?1049h\x1bP+q\x1b\\\x9b" "31m\x1b[6n\x1b" "c\x0e\x0f\x05\x7f";
    // Adds each byte value once, zero included, so that bytes missing from the list above are
    // covered too. The counter is an int because an unsigned char could never reach 256 and the
    // loop would not end.
    for (int b = 0; b < 256; ++b) hostile += static_cast<char>(b);
    hostile += "\x1b[";   // left open at the end
    // The literal has six characters, so a length of 7 takes in its closing zero byte and puts a
    // NUL into the title as well. Title and name are hostile too because they reach the output by
    // way of the header lines.
    TestMessage m{.title = std::string("\x1b]2;t\x07", 7), .from_name = "\x1b[31m", .text = hostile};
    for (const bool colours : {true, false}) {
        const std::string out = printed(m, colours);
        EXPECT_TRUE(only_glyphs_and_sgr(out)) << (colours ? "coloured" : "plain");
        // Plain output must not even hold sequences of our own, which the check above lets
        // through.
        if (!colours) {
            EXPECT_EQ(out.find('\x1b'), std::string::npos);
        }
    }
}

class InspectorRun : public ::testing::Test {
protected:
    // Uses one fixed file name, so a second call in the same test goes to the same path as the
    // first. Checks on the earlier packet have to be done by then.
    std::string packet_path(const PacketBuilder& builder) {
        const std::string path = dir.file("P0000012.345");
        write_bytes(path, builder.bytes());
        return path;
    }
    TempDir dir;
};

TEST_F(InspectorRun, ListsEveryMessageInOrderAcrossLargeReads) {
    // Over a megabyte, so that records straddle the scan's large reads.
    PacketBuilder builder;
    // The texts average about 1,000 bytes, which makes some 1.2 million bytes for 1200 messages.
    constexpr int kMessages = 1200;
    // Text lengths from 900 to 1149 and none to two distribution entries make the records differ
    // in size, so a wrong step over one of them would show in the messages after it. Each message
    // can be told by its index: message 1200 has index 1199, and 1199 % 7 gives it subtype 2.
    for (int i = 0; i < kMessages; ++i)
        builder.add({.posted_time = 1000000 + i, .subtype = i % 7,
                     .distribution = std::vector<std::int32_t>(static_cast<std::size_t>(i % 3), 77),
                     .title = "Message " + std::to_string(i), .text = std::string(900 + i % 250, 'x')});
    const std::string path = packet_path(builder);
    // Bytes and modification time are both taken before the first run, because rewriting the same
    // contents would leave the bytes equal and show only in the time.
    const Bytes before = read_bytes(path);
    const std::int64_t modified = mtime_of(path);

    const Inspection list = inspect({"--list", path.c_str()}, two_networks());
    ASSERT_EQ(list.status, 0) << list.errors;
    EXPECT_EQ(list.errors, "");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < list.out.size();) {
        const std::size_t end = list.out.find('\n', start);
        // Has to stop the test and not just report: with npos for the end, start would wrap to 0
        // and the loop would never finish.
        ASSERT_NE(end, std::string::npos);
        lines.push_back(list.out.substr(start, end - start));
        start = end + 1;
    }
    // ASSERT again, as the loop below indexes lines up to kMessages - 1.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
        const std::string expected_start = std::to_string(i + 1) + "\t" + std::to_string(i % 7) +
                                           "\tSENDER @1 DIRECTmail\tRECIPIENT @2 DIRECTmail\tMessage " +
                                           std::to_string(i) + "\t";
        // rfind with position 0 looks at the start of the line only, so 0 means that the line
        // begins with the expected text.
        EXPECT_EQ(lines[i].rfind(expected_start, 0), 0u) << "line " << i << ": " << lines[i];
        // The length is searched with a tab on either side so that it has to fill a column and
        // cannot match part of another number.
        EXPECT_NE(lines[i].find("\t" + std::to_string(900 + i % 250) + "\t"), std::string::npos) << "line " << i;
    }

    const Inspection json = inspect({"--list", "--json", path.c_str()}, two_networks());
    ASSERT_EQ(json.status, 0) << json.errors;
    EXPECT_EQ(json.out.rfind("[\n{\"number\":1,", 0), 0u);
    // The last four characters are the closing brace, a line break, the bracket and a line break,
    // so no comma may follow the last object.
    EXPECT_EQ(json.out.substr(json.out.size() - 4), "}\n]\n");
    EXPECT_NE(json.out.find("},\n{\"number\":1200,\"subtype\":2,"), std::string::npos);
    std::size_t objects = 0;
    // Moving on by one after each hit keeps the search from finding the same object again.
    for (std::size_t at = 0; (at = json.out.find("{\"number\":", at)) != std::string::npos; ++at) ++objects;
    EXPECT_EQ(objects, static_cast<std::size_t>(kMessages));

    // The last message is reached only if the scan gets past the 1199 before it, so this tests the
    // steps over the records for --show as well.
    const Inspection show = inspect({"--show", "1200", path.c_str()}, two_networks());
    ASSERT_EQ(show.status, 0) << show.errors;
    EXPECT_EQ(show.out.rfind("Title     : Message 1199\n", 0), 0u) << show.out.substr(0, 200);

    EXPECT_EQ(read_bytes(path), before) << "the packet is never written";
    EXPECT_EQ(mtime_of(path), modified);
}

TEST_F(InspectorRun, TextRunningPastTheEndIsShownAsFarAsItGoes) {
    PacketBuilder builder;
    // The header claims 400 bytes where the file has 13. The listing repeats the 400, while --show
    // prints the 13 that are there.
    builder.add({.title = "Cut", .to_name = "", .text = "Hello world\r\n", .text_length = 400});
    const std::string path = packet_path(builder);
    // Listed and shown as far as it goes, and named as damaged (status 1).
    const std::string damage = "netloupe: " + path + " is damaged: message 1 at byte " +
                               std::to_string(builder.records()[0].text_start) +
                               ": text runs past the end of the file (1 defect)\n";
    const Inspection list = inspect({"--list", path.c_str()}, two_networks());
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.out.find("\t400\t"), std::string::npos) << "the length as the header says";
    EXPECT_EQ(list.errors, damage);
    const Inspection show = inspect({"--show", "1", path.c_str()}, two_networks());
    EXPECT_EQ(show.status, 1);
    EXPECT_EQ(show.out, "Title     : Cut\nFrom      : SENDER @1 DIRECTmail\nHello world\n");
    EXPECT_EQ(show.errors, damage);
}

// Damaged records are listed as the file holds them, in the usual columns;
// their JSON objects carry their defects, sound ones carry none; one line on
// the error output names the packet's first defect and the count.
TEST_F(InspectorRun, DamagedRecordsAreListedAndTold) {
    PacketBuilder builder;
    // The title of message 2 has 70 characters where 64 are allowed, and message 3 claims 90 bytes
    // of text but the file ends after its default six. That makes the two defects counted in the
    // error line, which names only the first.
    builder.add({.title = "Sound"}).add({.title = std::string(70, 'L')}).add({.title = "Cut", .text_length = 90});
    const std::string path = packet_path(builder);
    // The 22 is the default date text "Mon Jan 01 1996 12:00", 21 characters and one closing byte.
    // Another default date text would move the title and this offset with it.
    const std::int64_t long_title = builder.records()[1].record_start + 62 + 22;   // after the date text
    const std::string told = "netloupe: " + path + " is damaged: message 2 at byte " + std::to_string(long_title) +
                             ": title longer than 64 characters (2 defects)\n";

    const Inspection list = inspect({"--list", path.c_str()}, two_networks());
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.errors, told);
    // Seven tabs make eight columns. Counting them line by line shows that a damaged record
    // neither gains a column nor loses one.
    std::size_t lines = 0;   // the usual eight columns, no more
    for (std::size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1, ++lines)
        EXPECT_EQ(std::count(list.out.begin() + static_cast<std::ptrdiff_t>(at),
                             list.out.begin() + static_cast<std::ptrdiff_t>(end), '\t'), 7);
    EXPECT_EQ(lines, 3u);

    const Inspection json = inspect({"--list", "--json", path.c_str()}, two_networks());
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.errors, told);
    // The positions of the three numbers cut the output into one piece per object, so a damage
    // entry can be tied to its message and not just found somewhere.
    const std::size_t first = json.out.find("\"number\":1,"), second = json.out.find("\"number\":2,"),
                      third = json.out.find("\"number\":3,");
    EXPECT_EQ(json.out.substr(first, second - first).find("damage"), std::string::npos);
    EXPECT_NE(json.out.substr(second, third - second)
                  .find(",\"damage\":[{\"offset\":" + std::to_string(long_title) +
                        ",\"defect\":\"title longer than 64 characters\"}]}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.substr(third).find("\"defect\":\"text runs past the end of the file\"}]}"), std::string::npos);

    // --show: 1 only for the damaged message itself; told either way.
    const Inspection show_sound = inspect({"--show", "1", path.c_str()}, two_networks());
    EXPECT_EQ(show_sound.status, 0);
    EXPECT_EQ(show_sound.errors, told);
    // The error line now names message 3 and its own defect, although message 2 has the packet's
    // first one.
    const Inspection show_cut = inspect({"--show", "3", path.c_str()}, two_networks());
    EXPECT_EQ(show_cut.status, 1);
    EXPECT_NE(show_cut.errors.find("is damaged: message 3 at byte " +
                                   std::to_string(builder.records()[2].text_start) + ": text runs past"),
              std::string::npos)
        << show_cut.errors;

    // Bytes after the last record belong to no record: only the line tells them.
    PacketBuilder tail;
    // Five zero bytes are too few for another record, so they count as bytes after the last
    // message. The status is still 1, though no object can carry the defect.
    tail.add({}).add_raw(Bytes(5, 0));
    const std::string tail_path = packet_path(tail);
    const Inspection tail_json = inspect({"--list", "--json", tail_path.c_str()}, two_networks());
    EXPECT_EQ(tail_json.status, 1);
    EXPECT_EQ(tail_json.out.find("damage"), std::string::npos);
    EXPECT_NE(tail_json.errors.find("after the last message at byte"), std::string::npos);
}

TEST_F(InspectorRun, ABadPacketOrMessageIsOneLineAndStatusOne) {
    PacketBuilder two;
    two.add({}).add({});
    const std::string good = packet_path(two);
    write_bytes(dir.file("EMPTY"), {});
    // 61 bytes are not enough for a whole record, so the file is reported just like an empty one.
    write_bytes(dir.file("SHORT"), Bytes(61, 0x41));
    std::filesystem::create_directory(dir.file("FOLDER"));
    // The path is only named and never created.
    const std::string missing = dir.file("MISSING");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    };
    // The arguments are strings because most contain paths built at run time; the pointers made
    // from them below stay valid as long as this array does.
    const Case cases[] = {
        {"missing file", {"--list", missing}, "netloupe: Can't access " + missing + " (No such file or directory)\n"},
        {"a directory", {"--show", "1", dir.file("FOLDER")},
         "netloupe: Can't access " + dir.file("FOLDER") + " (Is a directory)\n"},
        {"empty file", {"--list", "--json", dir.file("EMPTY")}, "netloupe: No messages in packet " + dir.file("EMPTY") + "\n"},
        {"no whole record", {"--list", dir.file("SHORT")}, "netloupe: No messages in packet " + dir.file("SHORT") + "\n"},
        {"message past the last", {"--show", "3", good}, "netloupe: " + good + " has no message 3 (it holds 2)\n"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args;
        for (const std::string& a : c.args) args.push_back(a.c_str());
        const Inspection run = inspect(args, two_networks());
        // A packet that cannot be read gives 1 here, where --find answers 2 because its 1 already
        // means that nothing matched.
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name << ": nothing on standard output, not even a JSON bracket";
        EXPECT_EQ(run.errors, c.error) << c.name;
    }
}

TEST_F(InspectorRun, OutputThatCannotBeWrittenIsNoSuccess) {
    PacketBuilder builder;
    builder.add({});
    const std::string path = packet_path(builder);
    for (const char* request : {"--list", "--show"}) {
        // --show needs a message number before the packet and --list takes none, so each request
        // gets its own argument list.
        const cli::CommandLine line = command_line(std::string(request) == "--list"
                                               ? std::vector<const char*>{request, path.c_str()}
                                               : std::vector<const char*>{request, "1", path.c_str()});
        // /dev/full opens normally, but writing to it fails for lack of space. Short output can
        // wait in the stream's buffer, so the failure may show only when that is flushed; checking
        // each print call alone would miss it.
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        std::FILE* errors = std::tmpfile();
        EXPECT_EQ(cli::run_inspector(line, two_networks(), {full, errors, false, platform::ColourMode::ansi8}), 255) << request;
        // Only the start is compared, because the reason in the parentheses is the system's own
        // wording.
        EXPECT_EQ(file_contents(errors).rfind("netloupe: can't write the output (", 0), 0u) << request;
        std::fclose(full);
        std::fclose(errors);
    }
}

TEST(InspectorNetworks, NamesFromNet0WhenVbbsLeadsThereElseNumbers) {
    TempDir host;
    std::filesystem::create_directory(host.path() / "NET");
    ASSERT_TRUE(write_sys_paths(host.file("SYSPATHS.CFG"), (host.path() / "NET").string()));

    {
        // Lives only to the end of this block, so that VBBS can be set to the test host
        // afterwards. Network 0 has its name even without a host, while the others fall back to
        // their number as text.
        const ScopedUnsetEnv no_vbbs("VBBS");
        const packet::NetworkTable numbers = cli::inspector_networks();
        EXPECT_STREQ(numbers.name_of(0), "DIRECTmail");
        EXPECT_STREQ(numbers.name_of(1), "1");
        EXPECT_STREQ(numbers.name_of(32767), "32767");
    }
    const ScopedEnv vbbs("VBBS", host.path().string());
    EXPECT_STREQ(cli::inspector_networks().name_of(2), "2") << "NET.0 missing: numbers";

    Bytes net0;
    // Writes one 16-byte record per network: four bytes left at zero, then twelve for the name,
    // filled up with blanks. The first record belongs to network 1, since network 0 has no record
    // here.
    for (const std::string name : {"ALPHANET", "BETANET"}) {
        Bytes record(16, 0);
        for (std::size_t i = 0; i < 12; ++i) {
            const std::uint8_t plain = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
            // Name bytes are stored encoded, first XOR 0x93 and then plus 22, cut to eight bits.
            // An A (0x41) becomes 0xD2 and then 0xE8, and a filling blank (0x20) becomes 0xC9. A
            // reader has to undo the two steps in reverse order, subtracting first.
            record[4 + i] = static_cast<std::uint8_t>((plain ^ 0x93) + 22);
        }
        net0.insert(net0.end(), record.begin(), record.end());
    }
    write_bytes(host.file("NET/NET.0"), net0);
    // The table is built anew because the earlier ones were made before NET.0 existed. Once the
    // file is there, a network past its end has an empty name and no longer its number.
    const packet::NetworkTable named = cli::inspector_networks();
    EXPECT_STREQ(named.name_of(1), "ALPHANET");
    EXPECT_STREQ(named.name_of(2), "BETANET");
    EXPECT_STREQ(named.name_of(3), "") << "past NET.0, as in the viewer";
}

TEST(InspectorProgram, WorksWithoutATerminalOrHost) {
    TempDir dir;
    PacketBuilder builder;
    builder.add({.title = "One", .text = "\x03" "4Blue\x03" "0 and \x1b[1;31mred\r\n"}).add({.title = "Two"});
    const std::string path = dir.file("DEMO.PKT");
    write_bytes(path, builder.bytes());
    // Both variables are removed before the program starts, so it can't depend on a terminal type
    // or a host directory from the environment of the test run.
    const ScopedUnsetEnv no_term("TERM");
    const ScopedUnsetEnv no_vbbs("VBBS");

    const ToolRun list = run_tool("netloupe", {"--list", path});
    EXPECT_EQ(list.status, 0) << list.output;
    // The program has to print just what the same request gives inside the test. VBBS is unset for
    // both, so they work from the same network table.
    EXPECT_EQ(list.output, inspect({"--list", path.c_str()}, cli::inspector_networks()).out);

    // Standard output is a file here: no colours, no escape byte at all.
    const ToolRun show = run_tool("netloupe", {"--show", "1", path});
    EXPECT_EQ(show.status, 0) << show.output;
    EXPECT_EQ(show.output,
              "Title     : One\n\nTo        : RECIPIENT @2 DIRECTmail\nFrom      : SENDER @1 DIRECTmail\nBlue and red\n");

    // The two failures differ in status: a message the packet doesn't have gives 1, a number that
    // can't be parsed gives 255. Either way the report has to fit on one line.
    const ToolRun bad = run_tool("netloupe", {"--show", "9", path});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(is_one_line_report(bad, "netloupe")) << bad.output;

    const ToolRun usage = run_tool("netloupe", {"--show", "x", path});
    EXPECT_EQ(usage.status, 255);
    EXPECT_TRUE(is_one_line_report(usage, "netloupe")) << usage.output;
}
