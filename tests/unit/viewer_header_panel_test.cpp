/*
 * Checks the viewer's message header panel by drawing it on a test console and reading back text,
 * colours and the cursor row. The fixture holds a packet of three index entries plus one header,
 * address block and distribution list. A test changes those fields, then calls the draw helper,
 * which copies them into a new viewer state, draws from the top left and returns the row below the
 * panel. That row is how the tests see which optional lines (To, Distribute, Status, File) were
 * drawn or how far a long line wrapped. The last test calls the "More" marker function directly,
 * without drawing a panel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "packet/message_record.h"
#include "packet/open_packet.h"
#include "support/screen_test.h"
#include "support/viewer_context.h"
#include "viewer/header_panel.h"

namespace {

constexpr std::int64_t kStart = 800000000;   // the program's start time
constexpr std::int64_t kDay = 86400;

// Fills a fixed-size character field and zeroes the rest of it, so a shorter text leaves nothing
// of the one before. The size N is deduced from the array, so a pointer cannot be passed by
// mistake.
template <std::size_t N>
void set_field(char (&field)[N], const std::string& text) {
    // Strictly less, so that at least one zero byte ends the text. A failure here returns from
    // this helper only; the calling test goes on with the field unchanged.
    ASSERT_LT(text.size(), N);
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
}

class HeaderPanel : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Entries are record start, text start and deleted mark. With 10 bytes of text, message 1
        // ends at 90 + 10 = 100 of 200 bytes, which gives the 50% the tests expect.
        open.index = {{0, 90, 0}, {100, 150, 0}, {200, 260, 0}};
        open.length = 200;

        header.from_user = 12;
        // Network numbers index the context's name table from 0, so 1 is VBBSNET.
        header.from_net = 1;
        header.to_net = 1;
        // Three days and five seconds before the program's start: the odd seconds must drop out
        // and leave "3 days old".
        header.posted_time = static_cast<std::int32_t>(kStart - 3 * kDay - 5);
        header.subtype = 1;
        header.text_length = 10;
        set_field(address.date_text, "Mon Jan 01 1996 12:00");
        set_field(address.title, "Hello");
        set_field(address.from_name, "SYSOP");
        set_field(address.from_node, "1234");
        set_field(address.to_name, "BOB");
        set_field(address.to_node, "5678");
    }

    // Draws the panel from the top left and returns the cursor row it left.
    int draw(std::uint32_t message = 0, const std::string& attached = "", int lines = 2) {
        screen::set_cursor(0, 0);
        // The state is built anew from the fixture's fields on each call, so a test can change a
        // field and draw again without resetting anything else in the state.
        viewer::ViewerState state;
        state.current = message;
        state.header = header;
        state.distribution = distribution;
        state.address = address;
        state.attached_name = attached;
        state.lines = lines;
        viewer::draw_header_panel(open, viewing.context, state);
        std::int16_t column = -1, row = -1;
        screen::get_cursor(column, row);
        // The panel must end at the start of a row, otherwise the returned row would not be the
        // first free one.
        EXPECT_EQ(column, 0);
        return row;
    }

    std::vector<std::string> rows(int count) const {
        auto picture = console->picture();
        // Cuts the picture to the top rows, so a comparison says nothing about what lies further
        // down.
        picture.resize(static_cast<std::size_t>(count));
        return picture;
    }

    static std::string date_row(const std::string& date, const std::string& age) {
        std::string row = "Date/Time : " + date;
        // The age starts in column 53 whatever the date's length: the label takes 12 cells, a date
        // up to 40, and one blank stays between them.
        row.resize(53, ' ');
        return row + age;
    }

    // Every test gets its own fixture object, so changes to these fields do not reach other tests.
    // Inside one test they last from draw to draw, which matters in the loops over cases.
    packet::MessageHeader header;
    packet::AddressBlock address;
    packet::DistributionList distribution;
    packet::OpenPacket open;
    TestViewerContext viewing{1, {"DIRECTmail", "VBBSNET"}, kStart};
};

TEST_F(HeaderPanel, ShowsTheMessageLines) {
    // Five lines on rows 0 to 4 leave the cursor on row 5; the other expected rows below are
    // counted from this one.
    EXPECT_EQ(draw(), 5);
    EXPECT_EQ(rows(6), (std::vector<std::string>{
                           "Msg number: 1 of 3 (50%)  Subtype: 1  Length: 10 bytes/2 lines",
                           "Title     : Hello",
                           date_row("Mon Jan 01 1996 12:00", "(3 days old)"),
                           "From      : SYSOP #12 @1234 VBBSNET",
                           "To        : BOB @5678 VBBSNET",
                           "",
                       }));
}

TEST_F(HeaderPanel, ColoursLabelsValuesNamesUsersAndNodes) {
    draw();
    EXPECT_EQ(console->attr_at(0, 0), 0x07);    // "Msg number"
    EXPECT_EQ(console->attr_at(12, 0), 0x0F);   // the number
    EXPECT_EQ(console->attr_at(12, 1), 0x0F);   // the title
    EXPECT_EQ(console->attr_at(54, 2), 0x0F);   // the age
    EXPECT_EQ(console->attr_at(12, 3), 0x0B);   // the sender's name
    EXPECT_EQ(console->attr_at(18, 3), 0x09);   // "#12"
    EXPECT_EQ(console->attr_at(22, 3), 0x0E);   // "@1234"
    EXPECT_EQ(console->attr_at(28, 3), 0x07);   // the network name
    // The panel must put the normal colour back, or text written after it would take on the colour
    // of its last part.
    EXPECT_EQ(screen::writer.attribute, 0x07);
}

TEST_F(HeaderPanel, LeavesOutTheToLineWithoutRecipient) {
    // The To line goes only when both the number and the name are missing; the next test has a
    // number without a name and keeps the line.
    header.to_user = 0;
    set_field(address.to_name, "");
    EXPECT_EQ(draw(), 4);
    EXPECT_EQ(rows(5)[3], "From      : SYSOP #12 @1234 VBBSNET");
    EXPECT_EQ(rows(5)[4], "");
}

TEST_F(HeaderPanel, ShowsTheToLineForARecipientNumberAlone) {
    header.to_user = 44;
    set_field(address.to_name, "");
    EXPECT_EQ(draw(), 5);
    EXPECT_EQ(rows(5)[4], "To        : #44 @5678 VBBSNET");
}

TEST_F(HeaderPanel, UserPartAndNetworkNameOnlyWhenThere) {
    header.from_user = 0;
    // The table has two names, 0 and 1. A number past its end must leave the name out while the
    // rest of the line stays.
    header.from_net = 5;   // outside the network table
    set_field(address.to_name, "");
    header.to_user = 7;
    draw();
    EXPECT_EQ(rows(5)[3], "From      : SYSOP @1234");
    // Read from the console's full-width line, because the picture's rows come without their
    // trailing blanks.
    EXPECT_EQ(console->line(3).substr(23, 2), "  ");   // the node's blank, then nothing
    EXPECT_EQ(rows(5)[4], "To        : #7 @5678 VBBSNET");
}

TEST_F(HeaderPanel, ColourCodeInsideANameLastsToTheNextFormatCode) {
    // The literal is split so that the hex escape ends after 03; otherwise 6, C and D would be
    // read as more hex digits. The code takes no cell: A to D stand in columns 12 to 15.
    set_field(address.from_name, "AB\x03" "6CD");
    draw();
    EXPECT_EQ(rows(4)[3], "From      : ABCD #12 @1234 VBBSNET");
    EXPECT_EQ(console->attr_at(13, 3), 0x0B);   // B
    EXPECT_EQ(console->attr_at(14, 3), 0x0C);   // C
    EXPECT_EQ(console->attr_at(16, 3), 0x0C);   // the blank before the user part
    EXPECT_EQ(console->attr_at(17, 3), 0x09);   // '#'
}

TEST_F(HeaderPanel, DistributionLine) {
    header.dist_count = 3;
    distribution = {10, 20, 30};
    // One row more than the usual five, as the list fits on a single line.
    EXPECT_EQ(draw(), 6);
    EXPECT_EQ(rows(6)[5], "Distribute: @10 @20 @30");
    EXPECT_EQ(console->attr_at(11, 5), 0x07);
    EXPECT_EQ(console->attr_at(12, 5), 0x0F);
    EXPECT_EQ(console->attr_at(22, 5), 0x0F);
}

// A long list takes the rows down to the text area's last five and ends with
// how many entries it does not show; entries the file does not hold (a record
// claiming more than is there) are never shown, as @0 or otherwise.
TEST_F(HeaderPanel, LongDistributionLineLeavesFiveTextRows) {
    struct Case {
        const char* name;
        std::uint16_t claimed;
        int in_list;             // entries read into the list
        std::int64_t length;     // the packet's length
        bool status_and_file;
        int panel_end;           // the row the panel leaves the cursor on
        int shown;               // entries shown; the rest counted as "more"
    };
    // The list starts on row 5 and may use rows 5 to 17 (13 rows of 80
    // cells, the last cell left free: 1039), rows 5 to 15 with a Status and
    // a File line; "Distribute: " takes 12 cells, each "@1000 " six.
    const Case cases[] = {
        {"fits on its row", 10, 10, 100000, false, 6, 10},
        {"all fit: 12 + 171 x 6 = 1038", 171, 171, 100000, false, 18, 171},
        {"one more: 12 + 170 x 6 + \"+2 more\" = 1039", 172, 172, 100000, false, 18, 170},
        {"a few hundred", 400, 400, 100000, false, 18, 169},
        {"with Status and File lines", 400, 400, 100000, true, 18, 143},
        {"claims 65535, the file holds 20", 65535, 65535, 62 + 80, false, 7, 20},
        {"claims 65535, the file ends in the header", 65535, 65535, 40, false, 6, 0},
    };
    // With 400 entries, 169 of them and "+231 more" take 12 + 1014 + 9 = 1035 cells, while 170
    // would need 1041, over the 1039 there are. With Status and File lines the limit is 11 x 80 -
    // 1 = 879, and 12 + 143 x 6 + 9 fills it exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A shorter list follows longer ones, so the screen is cleared to keep old entries out of
        // the rows read back.
        reset_screen(80, 25);
        header.dist_count = c.claimed;
        distribution.assign(static_cast<std::size_t>(c.in_list), 0);
        // The whole list is filled, even past what the packet length allows, so only the panel's
        // own check against that length can hold back the surplus.
        for (int i = 0; i < c.in_list; ++i) distribution[static_cast<std::size_t>(i)] = 1000;
        open.length = c.length;
        open.index[0].deleted = c.status_and_file ? 1 : 0;
        EXPECT_EQ(draw(0, c.status_and_file ? "FILE.TXT" : ""), c.panel_end);
        EXPECT_LE(c.panel_end, 25 - 1 - 5 - 1);   // the rule, then five rows of text

        // The cursor row is one below the panel, and the Status and File lines, when there, come
        // after the list: 18 - 1 - 2 = 15.
        const int last_list_row = c.panel_end - 1 - (c.status_and_file ? 2 : 0);
        std::string line;
        // Full 80-cell rows are joined so that a blank at a row's end is kept and an entry broken
        // across two rows comes together again.
        for (int r = 5; r <= last_list_row; ++r) line += chars(0, r, 80);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::string expected = "Distribute: ";
        for (int i = 0; i < c.shown; ++i) expected += "@1000 ";
        // The count is taken from the number claimed, not from what the file holds: 65535 - 20
        // gives "+65515 more".
        if (c.shown < c.claimed) expected += "+" + std::to_string(c.claimed - c.shown) + " more";
        while (!expected.empty() && expected.back() == ' ') expected.pop_back();
        EXPECT_EQ(line, expected);
        EXPECT_EQ(line.find("@0 "), std::string::npos);
    }
}

TEST_F(HeaderPanel, StatusWordsInOrderAndFileLine) {
    header.subtype = packet::kSubtypePingResponse;
    header.flags = packet::kFlagUpdate | packet::kFlagPing;
    header.file_size = 1234;
    open.index[0].deleted = 1;
    EXPECT_EQ(draw(0, "FILE.TXT"), 7);
    const auto panel = rows(7);
    EXPECT_EQ(panel[0], "Msg number: 1 of 3 (50%)  Subtype: 108  Length: 10 bytes/2 lines");
    EXPECT_EQ(panel[5], "Status    :  FileAttached   Deleted   Update   Ping   Ping Resp");
    EXPECT_EQ(panel[6], "File      : FILE.TXT (1234 bytes long)");
    // A status word is drawn with a blank on both sides in its own colour, and one normal cell
    // parts it from the next word. That makes the three blanks between words in the text above.
    EXPECT_EQ(console->attr_at(12, 5), 0x4F);   // the blank before FileAttached
    EXPECT_EQ(console->attr_at(13, 5), 0x4F);
    EXPECT_EQ(console->attr_at(25, 5), 0x4F);   // the blank after it
    EXPECT_EQ(console->attr_at(26, 5), 0x07);   // between the words
    EXPECT_EQ(console->attr_at(12, 6), 0x0F);   // the file name
    EXPECT_EQ(console->attr_at(22, 6), 0x0F);   // the size
}

TEST_F(HeaderPanel, SingleStatusWordWithoutFileLine) {
    open.index[0].deleted = 1;
    EXPECT_EQ(draw(), 6);
    EXPECT_EQ(rows(7)[5], "Status    :  Deleted");
    EXPECT_EQ(rows(7)[6], "");
}

// A damaged message says so last among its status words; its neighbours
// keep the panel as it always was.
TEST_F(HeaderPanel, DamagedMessageCarriesTheWordLast) {
    // Defects number the messages from 1, while the state's current message counts from 0, so this
    // one belongs to draw(1).
    open.damage.defects = {{2, 170, packet::DefectKind::title_too_long}};
    EXPECT_EQ(draw(1), 6);
    EXPECT_EQ(rows(7)[5], "Status    :  Damaged");
    EXPECT_EQ(console->attr_at(13, 5), 0x4F);
    EXPECT_EQ(console->attr_at(21, 5), 0x07);

    // The messages on both sides of the damaged one, so a number off by one in either direction
    // shows up.
    for (const std::uint32_t sound : {0u, 2u}) {
        reset_screen(80, 25);
        EXPECT_EQ(draw(sound), 5) << sound;
        EXPECT_EQ(rows(7)[5], "") << sound;
    }

    reset_screen(80, 25);
    open.index[1].deleted = 1;
    header.flags = packet::kFlagPing;
    draw(1);
    EXPECT_EQ(rows(7)[5], "Status    :  Deleted   Ping   Damaged");
}

// The percentage is (text start + text length) x 100 / packet length, with the fraction dropped.
struct PercentCase {
    std::int64_t text_start;
    std::uint16_t text_length;
    std::int64_t packet_length;
    const char* shown;
};

// The last case has an end that fits in 32 bits, but 30000000 x 100 = 3000000000 is past the
// signed 32-bit range, so the product itself must be computed wider.
TEST_F(HeaderPanel, PercentageOfThePacketTheRecordEndsAt) {
    const PercentCase cases[] = {
        {150, 50, 200, "(100%)"},                        // the last record fills the file
        {90, 10, 300, "(33%)"},                          // a third
        {190, 10, 300, "(66%)"},                         // two thirds: truncated, where rounding gives 67
        {2999999990LL, 9, 3000000000LL, "(99%)"},        // just short of the end is not 100
        {2999999990LL, 10, 3000000000LL, "(100%)"},      // beyond 32-bit products
        {30000000LL, 0, 40000000LL, "(75%)"},
    };
    for (const PercentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text of " << c.text_length << " at " << c.text_start << " of "
                                        << c.packet_length);
        // The third entry is replaced because the draw below shows message 2, counted from 0.
        open.index[2] = {0, c.text_start, 0};
        header.text_length = c.text_length;
        open.length = c.packet_length;
        draw(2);
        EXPECT_NE(console->line(0).find(c.shown), std::string::npos) << console->line(0) << " / " << c.shown;
    }
}

TEST_F(HeaderPanel, AgeInWholeDaysAndNeverNegative) {
    // One second short of a day is still 0 days and exactly a day is 1. A posting time after the
    // start would give a negative age and is shown as 0.
    const std::pair<std::int64_t, const char*> cases[] = {
        {kStart - kDay + 1, "(0 days old)"},
        {kStart - kDay, "(1 days old)"},
        {kStart - 400 * kDay, "(400 days old)"},
        {kStart, "(0 days old)"},
        {kStart + 10 * kDay, "(0 days old)"},   // posted after the program started
    };
    for (const auto& [posted, shown] : cases) {
        SCOPED_TRACE(testing::Message() << "posted " << posted - kStart << " s from the start");
        header.posted_time = static_cast<std::int32_t>(posted);
        // Other text is put on the screen first, so the age read back must come from this draw and
        // not from the case before.
        console->fill_pattern();
        draw();
        EXPECT_EQ(console->line(2).substr(53, std::strlen(shown)), shown);
    }
}

TEST_F(HeaderPanel, LongFromLineWrapsAndMovesTheRestDown) {
    set_field(address.from_name, std::string(40, 'N'));
    set_field(address.from_node, std::string(30, '9'));
    // Above the signed 32-bit maximum, so the number must be printed as unsigned.
    header.from_user = 4000000000u;
    EXPECT_EQ(draw(), 6);
    const auto panel = rows(7);
    // The line is 12 + 40 + 12 + 32 + 8 = 104 characters: 80 on row 3 and 24 on row 4, which moves
    // the To line to row 5.
    const std::string from = "From      : " + std::string(40, 'N') + " #4000000000 @" + std::string(30, '9') + " VBBSNET";
    EXPECT_EQ(panel[3], from.substr(0, 80));
    EXPECT_EQ(panel[4], from.substr(80));
    EXPECT_EQ(panel[5], "To        : BOB @5678 VBBSNET");
}

TEST_F(HeaderPanel, TitleAndDateFieldsAreCutToTheirWidths) {
    // Texts of exactly 64 and 40 characters must appear whole, and the full-width date must still
    // leave the age in its column.
    set_field(address.title, std::string(64, 'T'));
    set_field(address.date_text, std::string(40, 'D'));
    draw();
    EXPECT_EQ(rows(3)[1], "Title     : " + std::string(64, 'T'));
    EXPECT_EQ(rows(3)[2], date_row(std::string(40, 'D'), "(3 days old)"));
}

TEST_F(HeaderPanel, MoreMarkerWhileTextLiesBelowTheArea) {
    struct Case {
        int top, visible, lines;
        bool more;
    };
    // The marker shows when top + visible is less than lines: 0 + 10 < 11 shows it, 1 + 10 does
    // not, as the last line is then in view.
    const Case cases[] = {{0, 10, 11, true}, {1, 10, 11, false}, {0, 10, 10, false}, {0, 10, 0, false},
                          {5, 10, 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << ", " << c.visible << " of " << c.lines << " lines shown");
        screen::set_cursor(3, 7);
        // With the cells filled beforehand, the blank result proves that the marker is overwritten
        // when there is no more text, not just left undrawn.
        console->fill_pattern();
        screen::writer.attribute = 0x07;
        viewer::set_more_marker(c.top, c.visible, c.lines);
        EXPECT_EQ(console->line(2).substr(75), c.more ? "More " : "     ");
        if (c.more) {
            EXPECT_EQ(console->attr_at(75, 2), 0x0C);
        }
        EXPECT_EQ(console->attr_at(79, 2), 0x07);
        std::int16_t column = 0, row = 0;
        screen::get_cursor(column, row);
        // The marker is drawn away from the cursor, so the caller's position must be restored.
        EXPECT_EQ(column, 3);
        EXPECT_EQ(row, 7);
    }
}

}  // namespace
