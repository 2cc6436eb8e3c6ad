// Network mode's dates and the host's network settings file NET.x, read from
// small files written here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/day_number.h"
#include "host/network_settings.h"
#include "support/packet_test.h"

namespace {

TEST(HostDayNumber, GregorianCount) {
    struct Case {
        int year, month, day;
        std::int32_t expected;
    };
    // Day 1 is 1 January of year 1, and with it 31 December of that year is day 365. The later
    // dates fix the leap days counted up to then: 1 March 2000 already includes that year's own 29
    // February.
    const Case cases[] = {
        {1, 1, 1, 1},
        {1, 12, 31, 365},
        {1995, 3, 7, 728359},
        {2000, 3, 1, 730180},
        {2024, 6, 1, 739038},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::day_number(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
}

TEST(HostDayNumber, LeapYearsInDifferences) {
    struct Case {
        int year;
        std::int32_t february_to_march;   // days from 28 February to 1 March
    };
    // Century years are leap years only when 400 divides them, so 400 has a 29 February while 1900
    // and 2100 have none.
    const Case cases[] = {{400, 2}, {1900, 1}, {2024, 2}, {2025, 1}, {2100, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(host::day_number(c.year, 3, 1) - host::day_number(c.year, 2, 28), c.february_to_march)
            << c.year;
}

TEST(HostDayNumber, YearOfADayNumber) {
    for (int year : {1, 2, 99, 100, 1899, 1900, 1999, 2000, 2024, 2099, 2100, 9999}) {
        EXPECT_EQ(host::year_of_day_number(host::day_number(year, 1, 1)), year) << year;
        EXPECT_EQ(host::year_of_day_number(host::day_number(year, 12, 31)), year) << year;
        // The day before 1 January belongs to the year before, except for year 1: that day is
        // number 0, which is taken as year 1 and not as a year 0.
        EXPECT_EQ(host::year_of_day_number(host::day_number(year, 1, 1) - 1), year - 1 < 1 ? 1 : year - 1)
            << year;
    }
    EXPECT_EQ(host::year_of_day_number(0), 1);
}

TEST(HostDayNumber, TwoDigitYearsAsFullYears) {
    struct Case {
        int yy, this_year, expected;
    };
    // The expected years run from 98 years back to one year ahead. In 2025, 26 is still next year,
    // 2026, and 27 falls back to 1927. In 2099 the window crosses the century: 0 is 2100 and 1 is
    // 2001.
    const Case cases[] = {
        {95, 2025, 1995}, {24, 2025, 2024}, {25, 2025, 2025}, {26, 2025, 2026},   // a clock a year behind
        {27, 2025, 1927}, {99, 1999, 1999}, {0, 1999, 2000},  {99, 2000, 1999},
        {0, 2099, 2100},  {1, 2099, 2001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::full_year(c.yy, c.this_year), c.expected) << c.yy << " in " << c.this_year;
}

TEST(ParseNodeNumber, AsADecimalConversionReadsIt) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    // Leading blanks and tabs are skipped, a sign is accepted, and the digits end at the first
    // other character. Without digits the number is 0. The result is cut to 32 bits, so -1 becomes
    // 0xFFFFFFFF and 2 to the power of 32 becomes 0.
    const Case cases[] = {
        {"12345", 12345},
        {"  77 the hub", 77},
        {"\t500", 500},
        {"", 0},
        {"hub", 0},
        {"+8", 8},
        {"-1", 0xFFFFFFFF},
        {"4000100200", 4000100200u},   // shown as unsigned, as STATUS.NET stores it
        {"4294967296", 0},             // the low 32 bits
    };
    for (const Case& c : cases) EXPECT_EQ(host::parse_node_number(c.text), c.expected) << '"' << c.text << '"';
}

class NetworkSettingsTest : public PacketTest {
protected:
    // Writes the text as NET.3, or under another number if one is given, and loads it back by
    // number and directory. A later call with the same number replaces the file, so one test can
    // go through many texts.
    host::NetworkSettings load(const std::string& text, std::int16_t network = 3) {
        write_text(host.file("NET." + std::to_string(network)), text);
        return host::load_network_settings(network, host.path().string());
    }
    TempDir host;
};

TEST_F(NetworkSettingsTest, LinesThatCount) {
    struct Case {
        const char* what;
        std::string text;
        std::string packet_dir;
        std::vector<std::uint32_t> nodes;
    };
    // At 161 characters the directory spans more than two 79-character pieces, so joining just one
    // further piece would still lose its end.
    const std::string long_dir = "D:\\" + std::string(150, 'N') + "\\PACKETS";
    // The 7 characters of the key, 3 of the drive and 69 D's make 79. The line end then comes just
    // after a full piece, and the CLIENT= line behind it must not be joined to the directory.
    const std::string dir79 = "C:\\" + std::string(69, 'D');   // NETDIR= and it fill one 79-character piece
    // Keys count at the very start of a line or piece and need their equals sign there, so "
    // SERVER=1" and "SERVERS=1" give no node. In the long-line rows the first 79 characters are
    // "SERVER=1" with 71 blanks, or a semicolon with 78 dashes, which puts the second key at the
    // start of the next piece. A long NETDIR= is the exception: its pieces are joined.
    const Case cases[] = {
        {"DOS line ends", "; comment\r\nNETDIR=C:\\NET\\ONE\r\nSERVER=1\r\nCLIENT=2\r\n", "C:\\NET\\ONE", {1, 2}},
        {"Linux line ends, no last line end", "NETDIR=C:\\NET\nCLIENT=9", "C:\\NET", {9}},
        {"a CR at the very end", "NETDIR=C:\\NET\r", "C:\\NET", {}},
        {"keys in any case", "netdir=c:\\low\nServer=5\nclient=6\n", "c:\\low", {5, 6}},
        {"order of the file, twice is twice", "CLIENT=3\nSERVER=1\nNETDIR=X\nCLIENT=3\n", "X", {3, 1, 3}},
        {"the last NETDIR= wins", "NETDIR=C:\\FIRST\nNETDIR=C:\\SECOND\n", "C:\\SECOND", {}},
        {"value taken as it is", "NETDIR= C:\\NET \t\n", " C:\\NET \t", {}},
        {"a CR inside a line is kept", "NETDIR=C:\\A\rB\n", "C:\\A\rB", {}},
        // A DOS text file may end with a Ctrl-Z, after or without a last line end.
        {"Ctrl-Z ends the text", "NETDIR=C:\\NET\r\nSERVER=1\r\n\x1a\r\nCLIENT=2\r\n", "C:\\NET", {1}},
        {"Ctrl-Z right after the value", "CLIENT=3\r\nNETDIR=C:\\NET\x1a", "C:\\NET", {3}},
        {"Ctrl-Z after a CR", "NETDIR=C:\\NET\r\x1a", "C:\\NET", {}},
        {"digits then words; nothing is 0", "NETDIR=N\nSERVER=12 hub\nCLIENT=\n", "N", {12, 0}},
        {"blanks before the key", "  NETDIR=C:\\NO\nNETDIR=C:\\YES\n SERVER=1\n", "C:\\YES", {}},
        {"other keys", "NETNAME=CircuitNet\nNODE=2040\nNETDIR=N\nSERVERS=1\n", "N", {}},
        {"a long NETDIR= is kept whole", "NETDIR=" + long_dir + "\r\nSERVER=4\r\n", long_dir, {4}},
        {"NETDIR= of exactly one piece", "NETDIR=" + dir79 + "\r\nCLIENT=8\r\n", dir79, {8}},
        // The rest of a long line is a piece of its own and is tested as a line.
        {"rest of a long line", "NETDIR=N\nSERVER=1" + std::string(71, ' ') + "CLIENT=2\n", "N", {1, 2}},
        {"rest of a long comment", "NETDIR=N\n;" + std::string(78, '-') + "SERVER=7\n", "N", {7}},
    };
    for (const Case& c : cases) {
        const host::NetworkSettings settings = load(c.text);
        EXPECT_EQ(settings.packet_dir, c.packet_dir) << c.what;
        EXPECT_EQ(settings.node_numbers, c.nodes) << c.what;
    }
}

TEST_F(NetworkSettingsTest, NoPacketDirectoryEndsTheProgram) {
    // In the third text the empty NETDIR= comes last and therefore wins over the good one before
    // it. In the fourth the blank before the key keeps the line from counting at all.
    for (const char* text : {"SERVER=1\nCLIENT=2\n", "", "NETDIR=C:\\NET\nNETDIR=\n", " NETDIR=C:\\NET\n"}) {
        reset_screen(80, 25);
        const packet::Failure failure = fatal_failure_of([&] { load(text); });
        EXPECT_TRUE(says(failure, "Bad config info - check RUVEVUV")) << '"' << text << '"' << failure.message;
    }
}

TEST_F(NetworkSettingsTest, MissingFileIsNamedInTheReport) {
    write_text(host.file("NET.1"), "NETDIR=C:\\NET\n");
    // The network number follows the dot in plain decimal without padding, so network 12 is
    // NET.12, and the report shows the path with a backslash.
    const packet::Failure failure = fatal_failure_of([&] { host::load_network_settings(12, "C:\\VBBS"); });
    EXPECT_TRUE(says(failure, "Can't access C:\\VBBS\\NET.12")) << failure.message;
}

TEST_F(NetworkSettingsTest, NameIsFoundWithoutRegardToCase) {
    // The loader asks for NET.2. On a file system that tells case apart, opening that name
    // directly would miss this file, so the lookup has to compare names without case.
    write_text(host.file("net.2"), "netdir=here\n");
    EXPECT_EQ(host::load_network_settings(2, host.path().string()).packet_dir, "here");
}

}  // namespace
