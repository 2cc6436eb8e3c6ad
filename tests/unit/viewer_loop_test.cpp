#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packet/open_packet.h"
#include "platform/files/files.h"
#include "screen/keyboard.h"
#include "support/packet_builder.h"
#include "support/screen_test.h"
#include "support/temp_dir.h"
#include "support/viewer_context.h"
#include "viewer/status_line.h"
#include "viewer/viewer.h"

namespace {

namespace key = screen::key;
constexpr int kF1 = -59;
constexpr int kMessages = 12;
constexpr int kBufferLines = 100;
// With a To line and no status words: panel rows 0-4, the rule on row 5,
// the text area on rows 6-23 (18 rows), the status line on row 24.
constexpr int kAreaRow = 6;
constexpr int kVisible = 18;

// A console that lets a test act at the moment the viewer waits for a key.
class HookedConsole : public platform::HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;
    std::function<void()> before_key;
    platform::InputEvent read_event() override {
        if (before_key) before_key();
        return HeadlessConsole::read_event();
    }
};

// Message i has 30 lines "Mi line k", except message 2 (60 lines), 3 (5 lines)
// and 4 (no text).
int line_count_of(int message) {
    switch (message) {
        case 2: return 60;
        case 3: return 5;
        case 4: return 0;
        default: return 30;
    }
}

std::string line_text(int message, int line) {
    return "M" + std::to_string(message) + " line " + std::to_string(line);
}

TestMessage numbered_message(int message) {
    TestMessage m;
    m.title = "Message " + std::to_string(message);
    m.text.clear();
    for (int line = 1; line <= line_count_of(message); ++line) m.text += line_text(message, line) + "\r\n";
    return m;
}

class Viewer : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        keyboard = use_console(std::make_unique<HookedConsole>(80, 25));


        PacketBuilder builder;
        for (int i = 1; i <= kMessages; ++i) builder.add(numbered_message(i));
        open_packet(builder.bytes(), builder);
    }
    void TearDown() override {
        file.close();
        ScreenTest::TearDown();
    }

    void open_packet(const Bytes& bytes, const PacketBuilder& builder) {
        file.close();
        const std::string path = dir.file("TEST.PKT");
        write_bytes(path, bytes);
        ASSERT_TRUE(file.open(path, platform::File::Mode::read));
        open.index.clear();
        for (const auto& record : builder.records()) open.index.push_back({record.record_start, record.text_start, 0});
        open.length = static_cast<std::int64_t>(bytes.size());
        open.name = "TEST.PKT";
    }

    // Runs the viewer on the keys, then Esc, which must end it.
    void run(const std::vector<int>& keys) {
        for (int k : keys) keyboard->add_key(k);
        keyboard->add_key(key::esc);
        viewer::view_messages(open, viewing.context);
        EXPECT_EQ(keyboard->keys_left(), 0u);
    }

    std::string row(int r) const { return console->picture()[static_cast<std::size_t>(r)]; }
    int shown_message() const {
        const std::string top = row(0);
        return std::stoi(top.substr(std::string("Msg number: ").size()));
    }
    bool more_marker() const { return chars(75, 2, 4) == "More"; }

    TempDir dir;
    packet::OpenPacket open;
    platform::File& file = open.file;
    TestViewerContext viewing{kBufferLines};
    HookedConsole* keyboard = nullptr;
};

TEST_F(Viewer, FirstScreen) {
    run({});
    const std::string length = "Length: " + std::to_string(numbered_message(1).text.size()) + " bytes/30 lines";
    EXPECT_EQ(row(0).rfind("Msg number: 1 of 12 (", 0), 0u) << row(0);
    EXPECT_NE(row(0).find(length), std::string::npos) << row(0);
    EXPECT_EQ(row(1), "Title     : Message 1");
    EXPECT_EQ(row(4), "To        : RECIPIENT @2 DIRECTmail");
    EXPECT_EQ(chars(0, 5, 80), std::string(80, '\xC4'));
    EXPECT_EQ(row(kAreaRow), line_text(1, 1));
    EXPECT_EQ(row(kAreaRow + kVisible - 1), line_text(1, kVisible));
    EXPECT_TRUE(more_marker());

    const std::string status = console->line(24);
    EXPECT_EQ(status.rfind(" Press ? for help... (TEST.PKT)", 0), 0u) << status;
    EXPECT_NE(status.find(" free (100)"), std::string::npos) << status;
    EXPECT_EQ(console->attr_at(0, 24), 0x3F);
    EXPECT_EQ(console->attr_at(79, 24), 0x3F);
    EXPECT_EQ(console->char_at(79, 24), ' ');   // the line stops short of the last column
}

struct MoveCase {
    std::vector<int> keys;
    int message;      // shown afterwards
    int first_line;   // text line on the area's first row
};

TEST_F(Viewer, MovesBetweenMessagesAndRedrawsOnlyOnAChange) {
    const MoveCase cases[] = {
        {{key::enter}, 2, 1},
        {{key::right, key::right}, 3, 1},
        {{key::down, key::enter}, 2, 1},
        {{key::down, key::left}, 1, 2},          // Left on the first: no redraw
        {{key::down, key::home}, 1, 2},          // Home on the first
        {{key::end}, 12, 1},
        {{key::end, key::left}, 11, 1},
        {{key::end, key::down, key::enter}, 12, 2},   // Enter on the last
        {{key::end, key::down, key::right}, 12, 2},
        {{key::end, key::down, key::end}, 12, 2},     // End on the last
        {{key::end, key::home}, 1, 1},
        {{key::ctrl_right}, 11, 1},
        {{key::ctrl_right, key::ctrl_right}, 12, 1},
        {{key::end, key::down, key::ctrl_right}, 12, 1},   // redraws although it stays
        {{key::end, key::ctrl_left}, 2, 1},
        {{key::right, key::ctrl_left}, 1, 1},
        {{key::down, key::ctrl_left}, 1, 1},
        {{key::down, '5', kF1, 'q', key::tab}, 1, 2},       // keys without a command
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        run(c.keys);
        EXPECT_EQ(shown_message(), c.message);
        EXPECT_EQ(row(kAreaRow), line_text(c.message, c.first_line));
    }
}

struct ScrollCase {
    std::vector<int> keys;
    int message;
    int first_line;   // 0: the area is blank
    bool more;
};

TEST_F(Viewer, ScrollsTheTextWithinItsLines) {
    const std::vector<int> down12(12, key::down), down13(13, key::down);
    const ScrollCase cases[] = {
        {{}, 1, 1, true},
        {{key::down}, 1, 2, true},
        {{key::up}, 1, 1, true},
        {{key::down, key::down, key::up}, 1, 2, true},
        {down12, 1, 13, false},                 // the last line on the last row
        {down13, 1, 13, false},                 // and no further
        {{key::page_down}, 1, 13, false},       // stops with the last line on the last row
        {{key::page_down, key::page_down}, 1, 13, false},
        {{key::page_down, key::up}, 1, 12, true},
        {{key::page_down, key::page_up}, 1, 1, true},
        {{key::page_up}, 1, 1, true},
        {{key::down, key::page_up}, 1, 1, true},
        {{key::enter, key::page_down}, 2, 19, true},
        {{key::enter, key::page_down, key::page_down, key::page_down}, 2, 43, false},
        {{key::enter, key::page_down, key::page_down, key::page_up}, 2, 19, true},
        {{key::enter, key::enter, key::page_down, key::down}, 3, 1, false},   // the text fits
        {{key::enter, key::enter, key::enter, key::down, key::page_down, key::up}, 4, 0, false},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        run(c.keys);
        EXPECT_EQ(shown_message(), c.message);
        const int lines = line_count_of(c.message);
        for (int r = 0; r < kVisible; ++r) {
            const int line = c.first_line + r;
            EXPECT_EQ(row(kAreaRow + r), c.first_line != 0 && line <= lines ? line_text(c.message, line) : "")
                << "area row " << r;
        }
        EXPECT_EQ(more_marker(), c.more);
    }
}

TEST_F(Viewer, EmptyTextShowsZeroBytesAndLines) {
    run({key::end, key::home, key::right, key::right, key::right});
    EXPECT_EQ(shown_message(), 4);
    EXPECT_NE(row(0).find("Length: 0 bytes/0 lines"), std::string::npos) << row(0);
    for (int r = 0; r < kVisible; ++r) EXPECT_EQ(row(kAreaRow + r), "");
}

TEST_F(Viewer, DelTogglesTheMarkAndRedrawsFromTheFirstLine) {
    run({key::down, key::down, key::del});
    EXPECT_EQ(open.index[0].deleted, 1);
    EXPECT_TRUE(open.changed);
    EXPECT_EQ(row(5), "Status    :  Deleted");
    EXPECT_EQ(row(kAreaRow + 1), line_text(1, 1));   // one row lower, from the first line
    EXPECT_EQ(row(23), line_text(1, kVisible - 1));

    run({key::right, key::del, key::del});
    EXPECT_EQ(open.index[1].deleted, 0);
    EXPECT_TRUE(open.changed);
    EXPECT_EQ(chars(0, 5, 3), "\xC4\xC4\xC4");   // no Status line: the rule is back on row 5
    EXPECT_EQ(open.index[0].deleted, 1);   // the other mark stays
}

// Scrolling and Del show the rows already rendered; only a reload renders again.
TEST_F(Viewer, ScrollingAndDelReuseTheRenderedRows) {
    auto mark_second_buffer_row = [this] {
        keyboard->before_key = [this] {
            for (int c = 0; c < 80; ++c) viewing.buffer[80 + c] = 0x0700 | 'Z';
        };
    };
    const std::string marked(80, 'Z');

    mark_second_buffer_row();
    run({key::down});
    EXPECT_EQ(row(kAreaRow), marked);

    mark_second_buffer_row();
    run({key::del});
    EXPECT_EQ(row(kAreaRow + 2), marked);   // below the Status line: area from row 7

    open.index[0].deleted = 0;
    // A change of message renders again; so do Ctrl-Right on the last message
    // and Ctrl-Left on the first, although the message stays.
    const std::vector<int> reloads[] = {{key::enter, key::left}, {key::end, key::ctrl_right}, {key::ctrl_left}};
    for (const auto& keys : reloads) {
        SCOPED_TRACE(::testing::PrintToString(keys));
        mark_second_buffer_row();
        run(keys);
        EXPECT_EQ(row(kAreaRow + 1), line_text(shown_message(), 2));
    }
}

TEST_F(Viewer, HelpBoxOverTheScreenAndTheScreenBack) {
    std::string before;
    std::vector<std::uint8_t> before_attributes;
    std::vector<std::string> box;
    keyboard->before_key = [&] {
        if (keyboard->keys_left() == 3) {   // about to read '?'
            before = console->text();
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) before_attributes.push_back(console->attr_at(c, r));
        }
        if (keyboard->keys_left() == 2)     // the help box waits for its key
            box = {chars(10, 4, 60), chars(11, 5, 58), chars(11, 18, 58), chars(11, 19, 58), chars(10, 20, 60)};
    };
    run({key::down, '?', 'x'});
    keyboard->before_key = nullptr;

    ASSERT_EQ(box.size(), 5u);
    EXPECT_EQ(box[0], "\xDA" + std::string(17, '\xC4') + "\xB4 NETLOUPE version 2.0 \xC3" + std::string(17, '\xC4') +
                          "\xBF");
    const std::string first = "Left/Right Arrow keys     : \xF1" "1 message";
    const std::string last_command = "Esc                       : quit";
    EXPECT_EQ(box[1], first + std::string(58 - first.size(), ' '));
    EXPECT_EQ(box[2], last_command + std::string(58 - last_command.size(), ' '));
    EXPECT_NE(box[3].find("(Press a key)"), std::string::npos) << box[3];
    EXPECT_EQ(box[4].substr(0, 1), "\xC0");

    EXPECT_EQ(row(kAreaRow), line_text(1, 2));   // still scrolled: no redraw after help
    EXPECT_EQ(console->text(), before);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            ASSERT_EQ(console->attr_at(c, r), before_attributes[static_cast<std::size_t>(r * 80 + c)]) << c << "," << r;
    EXPECT_EQ(screen::writer.attribute, 0x07);
    EXPECT_EQ(screen::writer.left_margin, 0);
}

// The header's 12-byte file name, blank-padded or filling the field, trimmed
// and upper-cased.
TEST_F(Viewer, AttachedFileNameFromTheHeaderField) {
    const std::pair<std::string, std::string> cases[] = {
        {"hubstat.zip", "HUBSTAT.ZIP"},
        {"Abcdefgh.txt", "ABCDEFGH.TXT"},
        {"", ""},
    };
    for (const auto& [field, shown] : cases) {
        SCOPED_TRACE(field);
        PacketBuilder builder;
        TestMessage m = numbered_message(1);
        m.file_name = field;
        m.file_size = 48213;
        m.to_name = "";   // no To line: the Status line comes right after From
        builder.add(m);
        open_packet(builder.bytes(), builder);
        run({});
        if (shown.empty()) {
            EXPECT_EQ(chars(0, 4, 3), "\xC4\xC4\xC4");   // no Status or File line
        } else {
            EXPECT_EQ(row(4), "Status    :  FileAttached");
            EXPECT_EQ(row(5), "File      : " + shown + " (48213 bytes long)");
        }
    }
}

TEST_F(Viewer, TruncatedTextShowsTheBytesThatExist) {
    PacketBuilder builder;
    builder.add(numbered_message(1));
    TestMessage last;
    last.text = "Cut\r\nhere\r\n";
    builder.add(last);
    Bytes bytes = builder.bytes();
    bytes.resize(bytes.size() - 6);   // "here\r\n" is missing
    open_packet(bytes, builder);

    run({key::end});
    EXPECT_EQ(row(0).substr(0, 19), "Msg number: 2 of 2 ");
    EXPECT_NE(row(0).find("Length: 11 bytes/1 lines"), std::string::npos) << row(0);
    EXPECT_EQ(row(kAreaRow), "Cut");
    EXPECT_EQ(row(kAreaRow + 1), "");
}

TEST_F(Viewer, AreaRowsPastTheBufferStayBlank) {
    viewing.resize_buffer(5);
    run({key::down, key::page_down});
    for (int r = 0; r < 5; ++r) EXPECT_EQ(row(kAreaRow + r), line_text(1, r + 1));
    for (int r = 5; r < kVisible; ++r) EXPECT_EQ(row(kAreaRow + r), "");
    EXPECT_NE(console->line(0).find("bytes/5 lines"), std::string::npos);
    EXPECT_FALSE(more_marker());
    EXPECT_NE(console->line(24).find(" free (5)"), std::string::npos);
}

class StatusLine : public ScreenTest {};

// The text is cut or filled to 60 characters and the figures follow, always
// whole: what does not fit comes off the text's padding, then off the text.
TEST(StatusLineText, TheFiguresAreWholeOnEveryWidth) {
    const std::string path = " Press ? for help... (/SRV/BBS/VBBS/NET/CIRCUITNET/OUTBOUND/P0000012.345)";
    struct Figures {
        std::uint64_t free_bytes;
        int buffer_lines;
    };
    const Figures figures[] = {{0, 1}, {123456, 300}, {24687538176, 300}, {UINT64_MAX, 32767}};
    const std::string texts[] = {"", "Not found!", std::string(60, 'x'), path};
    for (const int room : {79, 80, 99, 119, 131, 199}) {
        for (const Figures& f : figures) {
            const std::string expected_figures =
                " " + std::to_string(f.free_bytes) + " free (" + std::to_string(f.buffer_lines) + ")";
            for (const std::string& text : texts) {
                SCOPED_TRACE(room);
                SCOPED_TRACE(text);
                SCOPED_TRACE(f.free_bytes);
                const std::string line = viewer::status_line_text(text, f.free_bytes, f.buffer_lines, room);
                ASSERT_LE(line.size(), static_cast<std::size_t>(room));
                // The figures end the line, after exactly 60 characters of text where the row has room.
                ASSERT_GE(line.size(), expected_figures.size());
                const std::size_t text_part = line.size() - expected_figures.size();
                EXPECT_EQ(line.substr(text_part), expected_figures);
                EXPECT_EQ(text_part, std::min<std::size_t>(60, room - expected_figures.size()));
                // The text from its start, as much as fits, then blanks.
                const std::string shown = text.substr(0, std::min(text.size(), text_part));
                EXPECT_EQ(line.substr(0, shown.size()), shown);
                EXPECT_EQ(line.substr(shown.size(), text_part - shown.size()),
                          std::string(text_part - shown.size(), ' '));
            }
        }
    }
}

// On the screen: the row's last column stays empty, the attribute is the
// status line's, the writer's attribute and the cursor are left as they were.
TEST_F(StatusLine, ShowsTheFiguresWholeAndStopsShortOfTheLastColumn) {
    const std::string long_path = " Press ? for help... (/SRV/BBS/VBBS/NET/CIRCUITNET/OUTBOUND/P0000012.345)";
    TestViewerContext viewing(300);
    for (const int columns : {80, 81, 100, 132}) {
        for (const std::string& text : {std::string("Not found"), long_path}) {
            SCOPED_TRACE(columns);
            SCOPED_TRACE(text);
            reset_screen(columns, 25);
            screen::set_cursor(4, 3);
            screen::writer.attribute = 0x1E;
            viewer::show_status(viewing.context, text.c_str());

            const std::string row = console->line(24);
            EXPECT_EQ(row.substr(0, std::min<std::size_t>(20, text.size())), text.substr(0, 20));
            const std::size_t figures_end = row.find(" free (300)") + 11;
            ASSERT_NE(row.find(" free (300)"), std::string::npos) << row;
            EXPECT_EQ(row.find_first_not_of(' ', figures_end), std::string::npos) << row;
            EXPECT_EQ(console->char_at(columns - 1, 24), ' ');
            for (int column = 0; column < columns; ++column) ASSERT_EQ(console->attr_at(column, 24), 0x3F) << column;
            EXPECT_EQ(screen::writer.attribute, 0x1E);
            std::int16_t column = 0, cursor_row = 0;
            screen::get_cursor(column, cursor_row);
            EXPECT_EQ(column, 4);
            EXPECT_EQ(cursor_row, 3);
        }
    }
}

}  // namespace

namespace {

// The size changes while the viewer waits for a key: the screen is laid out
// again for the new size, the first line shown staying at the top.
TEST_F(Viewer, ANewSizeLaysTheScreenOutAgain) {
    std::vector<std::string> seen;
    keyboard->before_key = [&] {
        if (keyboard->keys_left() == 1) seen = console->picture();   // at the Esc's wait
    };
    keyboard->add_keys({key::right, key::down, key::down, key::down});
    keyboard->add_resize(100, 30);
    run({});
    ASSERT_EQ(seen.size(), 30u);
    EXPECT_EQ(seen[0].rfind("Msg number: 2 of 12", 0), 0u) << seen[0];
    EXPECT_EQ(seen[kAreaRow], line_text(2, 4)) << "the first line shown stays at the top";
    EXPECT_EQ(seen[28], line_text(2, 4 + 22)) << "the text area down to the row above the status line";
    EXPECT_EQ(seen[29].rfind(" Press ? for help... (TEST.PKT)", 0), 0u) << seen[29];
    EXPECT_EQ(console->columns(), 100);
    EXPECT_EQ(viewing.buffer.size(), 100u * kBufferLines) << "the rendering buffer as wide as the screen";
}

TEST_F(Viewer, AResizeDuringTheHelpBoxWaitsForTheBoxToClose) {
    std::vector<std::string> in_box, after;
    keyboard->before_key = [&] {
        if (keyboard->keys_left() == 5) in_box = console->picture();   // the help box's key, the resize before it
        if (keyboard->keys_left() == 1) after = console->picture();    // the Esc's wait
    };
    keyboard->add_key('?');
    keyboard->add_resize(90, 28);
    keyboard->add_keys({'x', key::down});
    run({});
    ASSERT_EQ(in_box.size(), 25u) << "the old size while the box waits";
    EXPECT_NE(in_box[4].find("NETLOUPE version 2.0"), std::string::npos);
    ASSERT_EQ(after.size(), 28u) << "laid out again once the box closed";
    EXPECT_EQ(after[27].rfind(" Press ? for help...", 0), 0u) << after[27];
    EXPECT_EQ(after[kAreaRow], line_text(1, 2)) << "the key after the box still counts";
}

TEST_F(Viewer, EscWhileTheTerminalIsTooSmallLeavesOnceItIsBack) {
    keyboard->add_resize(40, 10);
    keyboard->add_keys({key::down, key::esc, key::right});
    keyboard->add_resize(80, 24);
    viewer::view_messages(open, viewing.context);
    EXPECT_EQ(keyboard->keys_left(), 0u);
    EXPECT_EQ(console->rows(), 24);
    EXPECT_EQ(shown_message(), 1) << "Right was dropped";
    EXPECT_EQ(row(kAreaRow), line_text(1, 1)) << "Down was dropped";
    EXPECT_EQ(row(23).rfind(" Press ? for help...", 0), 0u) << "the viewer laid out at the size it ended on";
}

}  // namespace

namespace {

// A notch of the wheel is Up or Down three times, and goes no further than
// the keys go.
TEST_F(Viewer, TheWheelScrollsTheTextThreeLinesANotch) {
    struct Case {
        const char* what;
        std::function<void(platform::HeadlessConsole&)> mouse;
        std::vector<int> keys;   // before the mouse events
        int message, first_line;
    };
    const Case cases[] = {
        {"down", [](auto& c) { c.add_wheel(40, 10, false); }, {}, 1, 4},
        {"down, not past the last line", [](auto& c) { c.add_wheel(40, 10, false, 5); }, {}, 1, 13},
        {"down twice, up once", [](auto& c) {
             c.add_wheel(40, 10, false, 2);
             c.add_wheel(0, 0, true);
         }, {}, 1, 4},
        {"up from the second line", [](auto& c) { c.add_wheel(40, 10, true); }, {key::down}, 1, 1},
        {"a text that fits", [](auto& c) { c.add_wheel(40, 10, false); }, {key::enter, key::enter}, 3, 1},
        {"a click on the text does nothing", [](auto& c) { c.add_click(40, 10); }, {key::down}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k : c.keys) keyboard->add_key(k);
        c.mouse(*keyboard);
        run({});
        EXPECT_EQ(shown_message(), c.message);
        EXPECT_EQ(row(kAreaRow), line_text(c.message, c.first_line));
    }
}

// A click on the status line opens the help box, which a click closes.
TEST_F(Viewer, AClickOnTheStatusLineOpensTheHelpBox) {
    bool help_shown = false;
    keyboard->before_key = [&] {
        if (console->text().find("NETLOUPE version") != std::string::npos) help_shown = true;
    };
    keyboard->add_key(key::down);
    keyboard->add_click(3, 24);
    keyboard->add_click(40, 12);   // the help box's key
    run({});
    EXPECT_TRUE(help_shown);
    EXPECT_EQ(console->text().find("NETLOUPE version"), std::string::npos);   // closed again
    EXPECT_EQ(row(kAreaRow), line_text(1, 2));
}

}  // namespace
