// The message lister: its rows and header as pictures, shifted sideways, the
// marks, the choice, and the limit of 390 messages.
#include <algorithm>
#include <cctype>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "packet/packet_scan.h"
#include "packet/progress.h"
#include "screen/keyboard.h"
#include "support/viewer_command_test.h"
#include "viewer/message_lister.h"

namespace {

namespace key = screen::key;

// A text cut or filled with blanks to `width`.
std::string field(const std::string& text, std::size_t width = 40) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// Row texts written out column by column: number, mark, subtype, then the
// four text columns.
std::string expected_row(const std::string& number, char mark, const std::string& subtype, const std::string& from,
                         const std::string& to, const std::string& title, const std::string& date) {
    return " " + field(number, 4) + " " + mark + " " + std::string(5 - subtype.size(), ' ') + subtype + " " +
           field(from) + " " + field(to) + " " + field(title) + " " + field(date);
}

const std::string kHeader = " Num Del Type " + field("From") + " " + field("To") + " " + field("Title") + " " + field("Date");

class Lister : public ViewerCommandTest {
protected:
    void SetUp() override {
        ViewerCommandTest::SetUp();
        PacketBuilder builder;
        builder.add({.to_user = 7, .subtype = 1, .date_text = "Mon Jan 01 1996 12:00", .title = "Hello",
                     .from_name = "SYSOP", .from_node = "1", .to_name = "BOB", .to_node = "2"});
        builder.add({.from_user = 12, .subtype = 2, .date_text = "Tue Jan 02 1996 08:30", .title = "Caf\x03" "5 news",
                     .from_name = "ALICE", .from_node = "30", .to_name = ""});
        builder.add({.subtype = 105, .title = "Net status", .from_node = "99"});
        open_packet(builder);
    }

    // Runs the lister from `current` on the keys; returns the new current.
    std::uint32_t run(std::uint32_t current, const std::vector<int>& keys) {
        for (int k : keys) keyboard->add_key(k);
        viewer::message_lister(packet, context, current);
        EXPECT_EQ(keyboard->keys_left(), 0u);
        return current;
    }

    // Box rows 1 (the header) to 1 + n, inside the frame, as the chooser
    // waits for the key with `keys_left` bytes of the script left.
    void watch_rows(std::size_t keys_left, int n, std::vector<std::string>& seen) {
        keyboard->before_key = [this, keys_left, n, &seen] {
            if (keyboard->keys_left() != keys_left) return;
            const int width = console->columns() - 2;
            for (int r = 1; r <= 1 + n; ++r) seen.push_back(chars(1, r, width));
        };
    }

    const std::vector<std::string> rows_text = {
        kHeader,
        expected_row("1", ' ', "1", "SYSOP @1", "BOB #7 @2", "Hello", "Mon Jan 01 1996 12:00"),
        expected_row("2", ' ', "2", "ALICE #12 @30", "", "Caf\x03" "5 news", "Tue Jan 02 1996 08:30"),
        expected_row("3", ' ', "105", " @99", "", "Net status", ""),
    };
    // What a row of `width` cells shows at `shift`.
    std::vector<std::string> shown(int shift, int width = 78) const {
        std::vector<std::string> out;
        for (const std::string& text : rows_text) out.push_back(field(text.substr(std::min<std::size_t>(text.size(), shift * 10u)), width));
        return out;
    }
};

TEST_F(Lister, RowsAndHeaderShiftByTenCharactersUpToTheLast) {
    ASSERT_EQ(rows_text[0].size(), 177u);
    ASSERT_EQ(rows_text[1].size(), 177u);
    struct Case {
        std::vector<int> keys;   // before Esc
        int shift;
    };
    const Case cases[] = {
        {{}, 0},
        {{key::right}, 1},
        {std::vector<int>(5, key::right), 5},
        {std::vector<int>(10, key::right), 10},
        {std::vector<int>(13, key::right), 10},   // no further than the last step
        {{key::right, key::right, key::left}, 1},
        {{key::left, key::right, key::left, key::left}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        std::vector<std::string> seen;
        watch_rows(1, 3, seen);
        std::vector<int> keys = c.keys;
        keys.push_back(key::esc);
        run(0, keys);
        EXPECT_EQ(seen, shown(c.shift));
    }
    // At the last step the header's last title still stands over its column.
    EXPECT_EQ(shown(10)[0].substr(37, 4), "Date");
    EXPECT_EQ(shown(10)[1].substr(37, 21), "Mon Jan 01 1996 12:00");
}

// On a wider screen the rows shift less far: (179 - 100) / 10 + 1 = 8 steps.
TEST_F(Lister, HowFarRowsShiftFollowsTheScreenWidth) {
    use_screen(100, 30);
    std::vector<std::string> seen;
    watch_rows(1, 3, seen);
    std::vector<int> keys(12, key::right);
    keys.push_back(key::esc);
    run(0, keys);
    EXPECT_EQ(seen, shown(8, 98));
}

TEST_F(Lister, FramesTheListWithItsHintAndStatus) {
    console->fill_pattern();
    const std::vector<std::string> before = console->picture();
    std::vector<std::string> screen_rows;
    std::vector<std::uint8_t> attributes;
    at_first_key([&] {
        screen_rows = console->picture();
        for (int r : {0, 1, 2, 3, 4, 5, 23, 24}) attributes.push_back(console->attr_at(5, r));
    });
    run(1, {key::esc});

    ASSERT_EQ(screen_rows.size(), 25u);
    EXPECT_EQ(screen_rows[0].rfind("┌─────", 0), 0u);
    EXPECT_NE(screen_rows[0].find("┤ Message Lister ├"), std::string::npos) << screen_rows[0];
    EXPECT_EQ(screen_rows[5], "│" + std::string(78, ' ') + "│");   // no row past the last message
    EXPECT_EQ(screen_rows[21], "│" + std::string(78, ' ') + "│");
    EXPECT_EQ(screen_rows[22], "└" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }() + "┘");
    EXPECT_EQ(screen_rows[23], "Use cursor keys/home/end/pgup/pgdn to move, Enter to select, del to delete.");
    EXPECT_EQ(screen_rows[24].substr(0, 30), "Choose a message.  (504 used) ");
    // Header and bar (on the message shown) 0x7F, the other rows 0x30.
    EXPECT_EQ(attributes, (std::vector<std::uint8_t>{0x30, 0x7F, 0x30, 0x7F, 0x30, 0x30, 0x1F, 0x3F}));

    const std::vector<std::string> after = console->picture();
    for (int r = 0; r <= 22; ++r) EXPECT_EQ(after[static_cast<std::size_t>(r)], before[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(screen::writer.attribute, 0x07);
    EXPECT_EQ(screen::writer.colour_codes_enabled, 1);
}

// The terminal is shown the status while the summaries are read.
TEST_F(Lister, ShowsReadingMessagesBeforeTheRowsAreRead) {
    keyboard->status_at_present.clear();
    run(0, {key::esc});
    ASSERT_FALSE(keyboard->status_at_present.empty());
    EXPECT_EQ(keyboard->status_at_present.front().substr(0, 20), "Reading messages... ");
}

TEST_F(Lister, EnterPicksTheRowEscKeepsTheMessage) {
    struct Case {
        std::uint32_t current;
        std::vector<int> keys;
        std::uint32_t picked;
    };
    const Case cases[] = {
        {1, {key::enter}, 1},
        {1, {key::down, key::enter}, 2},
        {1, {key::up, key::enter}, 0},
        {0, {key::end, key::enter}, 2},
        {2, {key::home, key::enter}, 0},
        {1, {key::down, key::esc}, 1},
        {2, {key::esc}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        EXPECT_EQ(run(c.current, c.keys), c.picked);
    }
}

TEST_F(Lister, DelTogglesTheMarkInTheRowAndTheIndex) {
    // Message 2's row when the Dels and the Up are awaited (bytes left: 9, 7, 5).
    std::vector<std::string> seen;
    std::vector<std::uint8_t> bar;
    keyboard->before_key = [&] {
        const std::size_t left = keyboard->keys_left();
        if (left != 9 && left != 7 && left != 5) return;
        seen.push_back(chars(1, 3, 14));
        bar.push_back(console->attr_at(1, 3));
    };
    run(0, {key::down, key::del, key::del, key::up, key::del, key::esc});
    keyboard->before_key = nullptr;
    EXPECT_EQ(packet.index[0].deleted, 1);
    EXPECT_EQ(packet.index[1].deleted, 0);
    EXPECT_TRUE(packet.changed);
    // Drawn again with the bar at once after each Del.
    EXPECT_EQ(seen, (std::vector<std::string>{" 2          2 ", " 2    *     2 ", " 2          2 "}));
    EXPECT_EQ(bar, (std::vector<std::uint8_t>{0x7F, 0x7F, 0x7F}));

    // Marks made before show in the rows.
    std::vector<std::string> rows;
    watch_rows(1, 3, rows);
    run(0, {key::esc});
    EXPECT_EQ(rows[1].substr(0, 14), " 1    *     1 ");
}

// A damaged message not marked deleted shows "!" in the flag cell; the
// deleted mark stands over it, and goes back to "!" when taken off.
TEST_F(Lister, DamagedMessagesShowTheirMarkUnderTheDeletedOne) {
    PacketBuilder builder;
    builder.add({.title = "Sound"});
    builder.add({.title = std::string(65, 'L')});
    builder.add({.title = "Cut", .text = "abc", .text_length = 9});
    open_packet(builder);
    ::packet::ProgressReport silent;
    ::packet::scan_packet(packet, silent);
    ASSERT_EQ(packet.damage.defects.size(), 2u);

    std::vector<std::string> seen;
    keyboard->before_key = [&] {
        const std::size_t left = keyboard->keys_left();
        if (left != 5 && left != 3 && left != 1) return;
        for (int r = 2; r <= 4; ++r) seen.push_back(chars(1, r, 7));
    };
    run(0, {key::down, key::del, key::del, key::esc});
    EXPECT_EQ(seen, (std::vector<std::string>{" 1     ", " 2    !", " 3    !",    //
                                               " 1     ", " 2    *", " 3    !",    //
                                               " 1     ", " 2    !", " 3    !"}));
}

// A colour code in a title is a character here, not a colour.
TEST_F(Lister, ColourCodesShowAsCharacters) {
    std::vector<std::string> rows;
    std::uint8_t after_code = 0;
    keyboard->before_key = [&] {
        if (keyboard->keys_left() != 1) return;
        rows.push_back(chars(1, 3, 78));
        after_code = console->attr_at(1 + static_cast<int>(rows.back().find("5 news")), 3);
    };
    std::vector<int> keys(9, key::right);
    keys.push_back(key::esc);
    run(0, keys);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("Caf\x03" "5 news"), std::string::npos) << rows[0];
    EXPECT_EQ(after_code, 0x30);
    EXPECT_EQ(screen::writer.colour_codes_enabled, 1);
}

// Index entries past the end of the file: reading stops there, the list is
// still shown, and the rows not read show empty texts and subtype 0.
TEST_F(Lister, RecordsThatCannotBeReadShowEmpty) {
    PacketBuilder builder;
    builder.add({.title = "Readable"});
    open_packet(builder, 2);
    std::vector<std::string> rows;
    watch_rows(1, 3, rows);
    run(0, {key::esc});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], field(expected_row("2", ' ', "0", "", "", "", ""), 78));
    EXPECT_EQ(rows[3], field(expected_row("3", ' ', "0", "", "", "", ""), 78));
    EXPECT_EQ(row(24).substr(0, 29), "Choose a message.  (504 used)");
}

TEST_F(Lister, ListsUpTo390Messages) {
    struct Case {
        int messages;
        std::vector<int> keys;
        std::string status;
        std::uint32_t current;   // afterwards, from 5
    };
    const Case cases[] = {
        {390, {key::end, key::enter}, "Choose a message.  (65520 used)", 389},
        {391, {'x'}, "Not enough memory! (65688 needed)  Press a key.", 5},   // one key closes the lister
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages);
        PacketBuilder builder;
        for (int i = 0; i < c.messages; ++i) builder.add({.title = "T" + std::to_string(i)});
        open_packet(builder);
        std::string status;
        at_first_key([&] { status = row(24); });
        EXPECT_EQ(run(5, c.keys), c.current);
        EXPECT_EQ(status.substr(0, c.status.size()), c.status);
        keyboard->before_key = nullptr;
    }
}

// Four messages that each order puts differently; ties (ALICE and Alice,
// Alpha and alpha, two posting times of 100) keep their packet order.
class ListerOrder : public Lister {
protected:
    void SetUp() override {
        Lister::SetUp();
        PacketBuilder builder;
        builder.add({.posted_time = 50, .title = "beta", .from_name = "carol", .to_name = "Dave"});
        builder.add({.posted_time = 100, .title = "Alpha", .from_name = "Alice", .to_name = "bob"});
        builder.add({.posted_time = 200, .title = "alpha", .from_name = "bob", .to_name = "alice"});
        builder.add({.posted_time = 100, .title = "Gamma", .from_name = "ALICE", .to_name = "Carl"});
        open_packet(builder);
    }

    struct Look {
        std::string numbers;   // the Num column, row by row
        std::string header;
        std::string status;
        int bar_row = -1;      // the list row (0-3) in the bar's colours
    };

    // What the lister shows at each key wait, into `looks`.
    void watch() {
        keyboard->before_key = [this] {
            Look look;
            for (int r = 2; r <= 5; ++r) {
                look.numbers += chars(2, r, 1);
                if (console->attr_at(2, r) == 0x7F) look.bar_row = r - 2;
            }
            look.header = chars(1, 1, 78);
            look.status = row(24).substr(0, 20);
            looks.push_back(look);
        };
    }
    std::vector<Look> looks;
};

TEST_F(ListerOrder, OCyclesTheOrdersAndMarksTheSortedColumn) {
    watch();
    EXPECT_EQ(run(3, {'o', 'o', 'O', 'o', 'o', 'o', key::enter}), 3u);
    struct Expected {
        const char* order;
        std::string numbers;
        std::string status;
        viewer::ListerOrder sorted_by;
        int bar_row;   // message 4 stays under the bar
    };
    const Expected expected[] = {
        {"packet", "1234", "Choose a message.  (", viewer::ListerOrder::packet, 3},
        {"date", "1243", "Order: Date         ", viewer::ListerOrder::date, 2},
        {"From", "2431", "Order: From         ", viewer::ListerOrder::from, 1},
        {"To", "3241", "Order: To           ", viewer::ListerOrder::to, 2},
        {"Title", "2314", "Order: Title        ", viewer::ListerOrder::title, 3},
        {"packet again", "1234", "Order: Packet       ", viewer::ListerOrder::packet, 3},
        {"date again", "1243", "Order: Date         ", viewer::ListerOrder::date, 2},
    };
    ASSERT_EQ(looks.size(), std::size(expected));
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(looks[i].numbers, e.numbers) << e.order;
        EXPECT_EQ(looks[i].status, e.status) << e.order;
        EXPECT_EQ(looks[i].header, field(viewer::lister_header_text(e.sorted_by), 78)) << e.order;
        EXPECT_EQ(looks[i].bar_row, e.bar_row) << e.order;
    }
    EXPECT_EQ(packet.changed, false);
}

TEST_F(ListerOrder, EnterAndDelActOnTheMessageUnderTheBar) {
    // From order: 2 4 3 1. Down twice from message 2 is message 3.
    EXPECT_EQ(run(0, {'o', 'o', key::home, key::down, key::down, key::enter}), 2u);
    // Del on the last row (message 1), then back to packet order: the mark is on message 1's row.
    std::vector<std::string> rows;
    run(1, {'o', 'o', key::end, key::del, 'o', 'o', 'o', key::esc});
    EXPECT_EQ(packet.index[0].deleted, 1);
    EXPECT_EQ(packet.index[1].deleted + packet.index[2].deleted + packet.index[3].deleted, 0);
    watch_rows(1, 4, rows);
    EXPECT_EQ(run(2, {key::esc}), 2u) << "Esc keeps the message shown, and the next lister starts in packet order";
    EXPECT_EQ(rows[1].substr(0, 7), " 1    *");
}

// Ties among many rows (a sort that keeps equal rows in order only for short
// runs would pass the four-message fixture above): 120 messages with a few
// names, titles and times in mixed case, arranged so that each order meets
// long runs of equal rows. Every order sorts by its column and keeps equal
// rows in packet order.
TEST(ListerOrderOf, TiesAmongManyRowsKeepPacketOrder) {
    const char* names[] = {"alice", "BOB", "Carol", "bob", "ALICE", "carol"};
    const char* titles[] = {"Re: news", "RE: NEWS", "status", "Status"};
    constexpr std::uint32_t kCount = 120;
    std::vector<packet::ListerRecord> summaries(kCount);
    std::vector<std::int32_t> posted(kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        std::string(names[(i * 7) % 6]).copy(summaries[i].from_text, 40);
        std::string(names[(i * 5 + 1) % 6]).copy(summaries[i].to_text, 40);
        std::string(titles[(i * 3) % 4]).copy(summaries[i].title, 40);
        posted[i] = static_cast<std::int32_t>((i * 11) % 3) * 100;
    }
    auto upper = [](const char* text) {
        std::string out(text);
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    struct Case {
        viewer::ListerOrder order;
        std::function<std::string(std::uint32_t)> key;
    };
    const Case cases[] = {
        {viewer::ListerOrder::date, [&](std::uint32_t i) { return std::to_string(1000 + posted[i]); }},
        {viewer::ListerOrder::from, [&](std::uint32_t i) { return upper(summaries[i].from_text); }},
        {viewer::ListerOrder::to, [&](std::uint32_t i) { return upper(summaries[i].to_text); }},
        {viewer::ListerOrder::title, [&](std::uint32_t i) { return upper(summaries[i].title); }},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> rows = viewer::lister_order_of(summaries, posted, c.order);
        const char* name = viewer::lister_order_name(c.order);
        ASSERT_EQ(rows.size(), kCount) << name;
        std::vector<std::uint32_t> sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::uint32_t> all(kCount);
        std::iota(all.begin(), all.end(), 0u);
        EXPECT_EQ(sorted, all) << name << ": every message once";
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::string before = c.key(rows[r - 1]), after = c.key(rows[r]);
            EXPECT_LE(before, after) << name << " row " << r;
            if (before == after) {
                EXPECT_LT(rows[r - 1], rows[r]) << name << " row " << r << ": a tie out of packet order";
            }
        }
    }
    const std::vector<std::uint32_t> packet_order = viewer::lister_order_of(summaries, posted, viewer::ListerOrder::packet);
    for (std::uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(packet_order[i], i);
}

TEST(ListerHeader, TheSortedColumnIsMarkedBeforeItsTitle) {
    const std::string plain = viewer::lister_header_text(viewer::ListerOrder::packet);
    ASSERT_EQ(plain, kHeader) << "packet order: the header as it always was";
    struct Case {
        viewer::ListerOrder order;
        const char* title;
    };
    for (const Case& c : {Case{viewer::ListerOrder::date, "Date"}, Case{viewer::ListerOrder::from, "From"},
                          Case{viewer::ListerOrder::to, "To  "}, Case{viewer::ListerOrder::title, "Title"}}) {
        const std::string marked = viewer::lister_header_text(c.order);
        const std::size_t at = plain.find(std::string(" ") + c.title);
        ASSERT_NE(at, std::string::npos) << c.title;
        std::string expected = plain;
        expected[at] = '\x1F';
        EXPECT_EQ(marked, expected) << c.title;
    }
}

TEST(ListerRowText, WideNumbersPushTheLaterColumnsRight) {
    viewer::ListerRows rows;
    rows.summaries.resize(10000);
    rows.summaries[9999].subtype = 1234567;
    std::string("FROM").copy(rows.summaries[9999].from_text, 40);
    packet::MessageIndex index(10000);
    const std::string text = viewer::lister_row_text(rows, index, packet::PacketDamage{}, 9999);
    EXPECT_EQ(text.substr(0, 21), " 10000   1234567 FROM");
    EXPECT_EQ(text.size(), 177u + 1 + 2);
}

}  // namespace

namespace {

// The list's rows start on screen row 2 (the header on row 1), inside the frame.
TEST_F(Lister, TheWheelMovesTheBarAndASecondClickPicksTheRow) {
    struct Case {
        const char* what;
        std::uint32_t current;
        std::function<void(platform::HeadlessConsole&)> mouse;
        std::vector<int> keys;   // after the mouse events
        std::uint32_t picked;
    };
    const Case cases[] = {
        {"wheel down", 0, [](auto& c) { c.add_wheel(30, 10, false, 2); }, {key::enter}, 2},
        {"wheel up", 2, [](auto& c) { c.add_wheel(30, 10, true); }, {key::enter}, 1},
        {"a click and a click again", 0, [](auto& c) {
             c.add_click(10, 4);
             c.add_click(50, 4);
         }, {}, 2},
        {"a click on the bar's row", 1, [](auto& c) { c.add_click(10, 3); }, {}, 1},
        {"clicks on the header, the frame and the hint", 1, [](auto& c) {
             c.add_click(10, 1);
             c.add_click(0, 2);
             c.add_click(10, 23);
         }, {key::esc}, 1},
    };
    keyboard->keys_wait_during_work = true;   // the release left over is seen waiting below
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.mouse(*keyboard);
        for (int k : c.keys) keyboard->add_key(k);
        std::uint32_t picked = c.current;
        viewer::message_lister(packet, context, picked);
        EXPECT_EQ(picked, c.picked);
        // A click that ends the lister leaves its release for the next screen.
        EXPECT_EQ(screen::key_if_waiting(), std::nullopt);
        EXPECT_EQ(keyboard->keys_left(), 0u);
    }
}

}  // namespace
