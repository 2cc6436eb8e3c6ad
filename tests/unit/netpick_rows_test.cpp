// The rows of the node and packet lists as they appear on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/day_number.h"
#include "netpick/node_chooser.h"
#include "netpick/packet_chooser.h"
#include "support/network_host.h"
#include "support/screen_test.h"

namespace {

// Draws single rows of the node and packet lists on a test console and compares them, cell for
// cell, with the expected text. node_row and packet_row hand a draw call to drawn_row, which
// patterns the screen, takes a snapshot, draws, then checks the text around the row and the row's
// attribute before it returns the row's characters. The tests feed in entries that reach the edges
// of the formats: odd dates, wide numbers, hours on either side of noon. Indexes outside a table
// are checked against the text of the whole screen instead.
class RowsTest : public ScreenTest {
protected:
    // The cells a row callback drew at (column, row) in `width` cells, in
    // `attribute`. Every other cell of the screen must keep what was there.
    template <typename Draw>
    std::string drawn_row(int column, int row, int width, std::uint8_t attribute, Draw draw) {
        // The snapshot has to come after the pattern and before the draw, or a stray write could
        // not be told from what was already there.
        console->fill_pattern();
        std::vector<std::string> before;
        for (int r = 0; r < 25; ++r) before.push_back(chars(0, r, 80));
        draw();
        for (int r = 0; r < 25; ++r) {
            const std::string now = chars(0, r, 80);
            if (r != row) {
                EXPECT_EQ(now, before[r]) << "row " << r;
            } else {
                // column + width must not pass 80, because substr throws when it starts beyond the
                // end of the string. The rows drawn here end at 73 and 49.
                EXPECT_EQ(now.substr(0, column), before[r].substr(0, column));
                EXPECT_EQ(now.substr(column + width), before[r].substr(column + width));
            }
        }
        // Checked over the full width, so the blank cells between and after the fields must carry
        // the attribute too.
        for (int c = column; c < column + width; ++c) EXPECT_EQ(console->attr_at(c, row), attribute) << c;
        return chars(column, row, width);
    }
    std::string node_row(const host::NodeEntry& node, std::int32_t today) {
        // The table holds just this node, so the row index passed is 0.
        return drawn_row(2, 3, 71, 0x5F, [&] { netpick::draw_node_row({node}, today, 2, 3, 71, 0, 0x5F); });
    }
    std::string packet_row(const host::NodeEntry& node, int index) {
        return drawn_row(1, 4, 48, 0x1F, [&] {
            netpick::draw_packet_row(node, 1, 4, 48, static_cast<std::int16_t>(index), 0x1F);
        });
    }
};

host::NodeEntry node(std::uint32_t number, std::uint64_t pending, int packets, const std::string& date,
                        std::uint32_t sent = 0, std::uint32_t received = 0) {
    host::NodeEntry n;
    n.node_number = number;
    n.pending_bytes = pending;
    // A node row shows how many packets there are, not what is in them, so default entries are
    // enough.
    n.packets.resize(static_cast<std::size_t>(packets));
    n.last_date = date;
    n.sent_total = sent;
    n.received_total = received;
    return n;
}

TEST_F(RowsTest, NodeRows) {
    // Dates are six digits, year, month, day: 950307 seen from 17 March 1995 is 10 days back.
    // Missing digits count as 0, so "95" has month 0, which becomes January, and day 0; 17 March
    // is day 76 of the year, hence 76 days. A date later than today shows 0 days.
    const std::int32_t march_1995 = host::day_number(1995, 3, 17);
    // Two values of today are needed because a two-digit year is placed relative to it. Seen from
    // 1995, 09 is 1909; seen from 2024, 250101 is 2025 but 260602 is 1926.
    const std::int32_t june_2024 = host::day_number(2024, 6, 1);
    struct Case {
        const char* what;
        host::NodeEntry node;
        std::int32_t today;
        std::string expected;
    };
    // Pending bytes are divided by 1024 and rounded down: 1023 gives 0k, 1024 gives 1k. The sent
    // and received totals get their k without any division. The days have 11 cells, so "(8919
    // days)" just fits while "(10679 days)" loses its closing bracket.
    const Case cases[] = {
        {"ten days", node(12345, 2048, 2, "950307", 18734, 22950), march_1995,
         "12345             2k         2  3/07/95 (10 days)     18734k     22950k"},
        {"the same day in 2024", node(1001, 1023, 1, "240601"), june_2024,
         "1001              0k         1  6/01/24 (0 days)          0k         0k"},
        {"a month before in 2024", node(1001, 1024, 1, "240501"), june_2024,
         "1001              1k         1  5/01/24 (31 days)         0k         0k"},
        {"across the turn of the century", node(7, 0, 0, "991231"), june_2024,
         "7                 0k         0 12/31/99 (8919 days)       0k         0k"},
        {"a 1990s date in 2024, cut by its field", node(7, 0, 0, "950307"), june_2024,
         "7                 0k         0  3/07/95 (10679 days       0k         0k"},
        {"later than today", node(7, 0, 0, "250101"), june_2024,
         "7                 0k         0  1/01/25 (0 days)          0k         0k"},
        {"month 13 counts as 12", node(7, 0, 0, "951307"), host::day_number(1995, 12, 17),
         "7                 0k         0 12/07/95 (10 days)         0k         0k"},
        {"month 00 counts as 1", node(7, 0, 0, "950007"), host::day_number(1995, 1, 17),
         "7                 0k         0  1/07/95 (10 days)         0k         0k"},
        {"year 00 is no date", node(7, 0, 0, "000307"), june_2024,
         "7                 0k         0                            0k         0k"},
        {"no status record", node(77, 0, 0, ""), june_2024,
         "77                0k         0                            0k         0k"},
        {"a short date: day 0 of January", node(7, 0, 0, "95"), march_1995,
         "7                 0k         0  1/00/95 (76 days)         0k         0k"},
        {"pairs read as far as they are digits", node(7, 0, 0, "9X0A07"), march_1995,
         "7                 0k         0  1/07/09 (31480 days       0k         0k"},
        // A two-digit year reaches almost a century back, past what a 16-bit
        // count holds: the days since stay whole.
        {"32,767 days back", node(7, 0, 0, "340915"), june_2024,
         "7                 0k         0  9/15/34 (32767 days       0k         0k"},
        {"32,768 days back", node(7, 0, 0, "340914"), june_2024,
         "7                 0k         0  9/14/34 (32768 days       0k         0k"},
        {"the most a two-digit year gives", node(7, 0, 0, "260602"), june_2024,
         "7                 0k         0  6/02/26 (35794 days       0k         0k"},
        // Wider numbers than the columns hold: the row stops at its width.
        {"largest numbers", node(4294967295u, 0xFFFFFFFFull, 32767, "950307", 4294967295u, 4294967295u), march_1995,
         "4294967295  4194303k     32767  3/07/95 (10 days)   4294967295k   42949"},
    };
    // Each expected row is 71 cells long. In the last case the ten digits of the sent total
    // overrun their seven cells and push the received total three cells right, so only 42949 of
    // 4294967295 is left before the edge.
    for (const Case& c : cases) EXPECT_EQ(node_row(c.node, c.today), c.expected) << c.what;
}

TEST_F(RowsTest, IndexOutsideTheTableDrawsNothing) {
    const host::NodeTable table = {node(1, 0, 0, "")};
    host::NodeEntry one_packet;
    one_packet.packets.push_back({});
    // Both tables have one entry, so 0 is the one valid index, and -1 and 1 are its nearest
    // neighbours outside; 1 equals the size.
    for (std::int16_t index : {-1, 1}) {
        console->fill_pattern();
        const std::string before = console->text();
        netpick::draw_node_row(table, 0, 2, 3, 71, index, 0x5F);
        netpick::draw_packet_row(one_packet, 1, 4, 48, index, 0x1F);
        EXPECT_EQ(console->text(), before) << index;
    }
}

TEST_F(RowsTest, PacketRows) {
    auto packet = [](bool zipped, char letter, std::uint64_t size, std::uint16_t time, std::uint16_t date) {
        return host::PacketEntry{zipped, letter, size, time, date};
    };
    host::NodeEntry n;
    // The row writes the number as ten digits with a dot before the last three: 12345 becomes
    // 0000012.345.
    n.node_number = 12345;
    // DOS stamps store seconds in steps of two, so 58 is the last ordinary value. All bits set
    // decode to month 15, day 31, year 2107 and 31:63:62; the row takes 12 from the hour and shows
    // 19:63:62p without correcting the rest.
    n.packets = {
        packet(true, 'P', 300, dos_time(13, 5, 8), dos_date(1995, 3, 7)),
        packet(false, 'Q', 7, dos_time(0, 10, 0), dos_date(2005, 12, 31)),
        packet(true, 'p', 0, dos_time(12, 30, 0), dos_date(1980, 1, 1)),   // a stored letter in lower case
        packet(false, 'A', 123456789, dos_time(1, 0, 58), dos_date(2107, 1, 1)),
        packet(true, 'x', 1, 0xFFFF, 0xFFFF),   // any bits of a hostile stamp
        packet(false, 'B', 2, dos_time(11, 59, 58), dos_date(1995, 3, 7)),   // the last minute of the morning
        packet(false, 'C', 3, dos_time(12, 0, 0), dos_date(1995, 3, 7)),     // noon
        packet(false, 'D', 4, dos_time(12, 59, 58), dos_date(1995, 3, 7)),
        packet(false, 'E', 5, dos_time(0, 0, 0), dos_date(1995, 3, 7)),      // midnight
        packet(false, 'F', 9999999, dos_time(1, 0, 58), dos_date(2107, 1, 1)),
        packet(false, 'G', 10000000, dos_time(1, 0, 58), dos_date(2107, 1, 1)),
        packet(false, 'H', 4294967295u, dos_time(1, 0, 58), dos_date(2107, 1, 1)),
        packet(false, 'I', std::uint64_t{1} << 40, dos_time(1, 0, 58), dos_date(2107, 1, 1)),
        packet(false, 'J', UINT64_MAX, dos_time(1, 0, 58), dos_date(2107, 1, 1)),
    };
    // Sizes are rounded up to the first unit that fits 7 cells: 123456789 / 1024 is 120563.3, so
    // 120564k. 4294967295 would be 4194304k, eight cells, so it becomes 4096M. For UINT64_MAX,
    // adding 1023 before dividing would wrap round, yet the row must show 16384P.
    const char* const expected[] = {
        "  *   P0000012.345      300  3-07-95   1:05:08p ",
        "      Q0000012.345        7 12-31-05  12:10:00a ",
        "  *   P0000012.345        0  1-01-80  12:30:00p ",
        // A size wider than its 7 cells is written there with a unit.
        "      A0000012.345  120564k  1-01-07   1:00:58a ",
        "  *   X0000012.345        1 15-31-07  19:63:62p ",
        "      B0000012.345        2  3-07-95  11:59:58a ",
        "      C0000012.345        3  3-07-95  12:00:00p ",
        "      D0000012.345        4  3-07-95  12:59:58p ",
        "      E0000012.345        5  3-07-95  12:00:00a ",
        "      F0000012.345  9999999  1-01-07   1:00:58a ",
        "      G0000012.345    9766k  1-01-07   1:00:58a ",
        "      H0000012.345    4096M  1-01-07   1:00:58a ",
        "      I0000012.345    1024G  1-01-07   1:00:58a ",
        "      J0000012.345   16384P  1-01-07   1:00:58a ",
    };
    // Entry i of expected belongs to packet i of the node, so a new case has to go into both lists
    // at the same place.
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(packet_row(n, static_cast<int>(i)), expected[i]) << i;
}

}  // namespace
