// The texts' control lines (byte 4 and a digit at a line's start): shown as
// the renderer shows them, or hidden with K, when they take no row and the
// rows, the line count, the scroll and the find follow what is shown; and
// --show --hide-control on the command line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/show_message.h"
#include "packet/open_packet.h"
#include "platform/files/files.h"
#include "screen/keyboard.h"
#include "support/packet_builder.h"
#include "support/screen_test.h"
#include "support/temp_dir.h"
#include "support/viewer_command_test.h"
#include "support/viewer_context.h"
#include "text/control_lines.h"
#include "viewer/viewer.h"

namespace {

namespace key = screen::key;
using text::ControlLines;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ControlLinesTest, HiddenTheyGoWholeWithTheirLineEndAndNothingElseDoes) {
    const struct {
        std::string text, hidden;
    } cases[] = {
        {"\x04" "0MSGID: 1\r\nHello\r\n", "Hello\r\n"},                       // the first line
        {"Hello\r\n\x04" "1PID: x\r\n\x04" "9TZ\r\nWorld\r\n", "Hello\r\nWorld\r\n"},   // two in a row
        {"Hello\r\n\x04" "5at the end", "Hello\r\n"},                       // without a line end
        {"Hello\x04" "1 inside\r\n", "Hello\x04" "1 inside\r\n"},            // not at a line's start
        {"\x04" "Xnot a digit\r\n", "\x04" "Xnot a digit\r\n"},              // not a digit
        {"\x04", "\x04"},                                                   // the marker alone
        {"a\n\x04" "2b\nc", "a\nc"},                                         // bare line feeds
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::text_to_lay_out(bytes_of(c.text), ControlLines::hidden), bytes_of(c.hidden)) << c.text;
        EXPECT_EQ(text::text_to_lay_out(bytes_of(c.text), ControlLines::shown), bytes_of(c.text)) << c.text;
    }
}

constexpr int kBufferLines = 100;
// With a To line and no status words: the text area on rows 6-23 (18 rows).
constexpr int kAreaRow = 6;
constexpr int kStatusRow = 24;

std::string control(char digit, const std::string& rest) { return std::string("\x04") + digit + rest + "\r\n"; }

class ControlLinesViewer : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        keyboard = use_console(std::make_unique<WatchedConsole>(80, 25));
        PacketBuilder builder;
        TestMessage first;
        first.text = "Hello\r\n" + control('0', "MSGID: 1 needle") + "World\r\n";
        builder.add(first);
        // 30 lines, every third a control line: 20 shown when they are hidden.
        TestMessage second;
        second.text.clear();
        for (int line = 1; line <= 30; ++line)
            second.text += line % 3 == 0 ? control('1', "SEEN-BY: " + std::to_string(line))
                                         : "line " + std::to_string(line) + (line == 29 ? " needle" : "") + "\r\n";
        builder.add(second);
        const std::string path = dir.file("TEST.PKT");
        write_bytes(path, builder.bytes());
        ASSERT_TRUE(open.file.open(path, platform::File::Mode::read));
        for (const auto& record : builder.records()) open.index.push_back({record.record_start, record.text_start, 0});
        open.length = static_cast<std::int64_t>(builder.bytes().size());
        open.name = "TEST.PKT";
    }
    void TearDown() override {
        open.file.close();
        ScreenTest::TearDown();
    }

    // Runs the viewer; `look` is called before each byte of key input is
    // read, with the count of bytes read so far (an extended key is two).
    void run(const std::vector<int>& keys, const std::function<void(std::size_t)>& look = {}) {
        for (int k : keys) keyboard->add_key(k);
        keyboard->add_key(key::esc);
        const std::size_t total = keyboard->keys_left();
        keyboard->before_key = [&] {
            const std::size_t done = total - keyboard->keys_left();
            if (look) look(done);
        };
        viewer::view_messages(open, viewing.context);
        keyboard->before_key = nullptr;
        EXPECT_EQ(keyboard->keys_left(), 0u);
    }

    std::string row(int r) const { return console->picture()[static_cast<std::size_t>(r)]; }
    std::vector<std::string> area(int rows) const {
        std::vector<std::string> out;
        for (int r = kAreaRow; r < kAreaRow + rows; ++r) out.push_back(row(r));
        return out;
    }
    std::string lines_shown() const {
        const std::string panel = row(0);
        const std::size_t slash = panel.find("bytes/");
        return panel.substr(slash + 6, panel.find(" lines") - slash - 6);
    }
    std::string status() const { return row(kStatusRow).substr(0, 60); }

    TempDir dir;
    packet::OpenPacket open;
    TestViewerContext viewing{kBufferLines};
    WatchedConsole* keyboard = nullptr;
};

TEST_F(ControlLinesViewer, KHidesThemAndShowsThemAgainForTheRestOfTheRun) {
    std::vector<std::vector<std::string>> areas;
    std::vector<std::string> counts, statuses;
    run({'K', 'k', 'K', key::right}, [&](std::size_t) {
        areas.push_back(area(3));
        counts.push_back(lines_shown());
        statuses.push_back(status());
    });
    ASSERT_EQ(areas.size(), 6u);
    // Shown at first, as the renderer shows them: the marker and its digit hidden.
    EXPECT_EQ(areas[0], (std::vector<std::string>{"Hello", "MSGID: 1 needle", "World"}));
    EXPECT_EQ(counts[0], "3");
    EXPECT_TRUE(statuses[0].starts_with(" Press ? for help... (TEST.PKT)   ")) << statuses[0];
    // Hidden: the rows close up, the count follows, the status line says so.
    EXPECT_EQ(areas[1], (std::vector<std::string>{"Hello", "World", ""}));
    EXPECT_EQ(counts[1], "2");
    EXPECT_TRUE(statuses[1].starts_with(" Press ? for help... control lines hidden (TEST.PKT)   ")) << statuses[1];
    EXPECT_EQ(areas[2], areas[0]);   // k shows them again
    // The same words again (the free memory after them moves with the machine).
    EXPECT_TRUE(statuses[2].starts_with(" Press ? for help... (TEST.PKT)   ")) << statuses[2];
    // Hidden again, and still hidden in the next message.
    EXPECT_EQ(counts[5], "20");
    EXPECT_EQ(area(3), (std::vector<std::string>{"line 1", "line 2", "line 4"}));
    EXPECT_EQ(viewing.display.control_lines, ControlLines::hidden);
}

TEST_F(ControlLinesViewer, TheScrollFollowsTheRowsShown) {
    viewing.display.control_lines = ControlLines::hidden;   // as a K in an earlier packet left it
    std::string last_row;
    run({key::right, key::page_down}, [&](std::size_t done) {
        if (done == 4) last_row = row(kAreaRow + 17);
    });
    // 20 rows in an area of 18: the page stops with the last one at the bottom.
    EXPECT_EQ(last_row, "line 29 needle");
    EXPECT_EQ(row(kAreaRow), "line 4");
}

TEST_F(ControlLinesViewer, TheFindMatchesWhatIsShownAndSkipsAHiddenLine) {
    for (const ControlLines control : {ControlLines::shown, ControlLines::hidden}) {
        viewing.display.control_lines = control;
        viewing.find.pattern = "needle";
        std::string panel, found_row;
        int reversed_row = -1;
        run({'n'}, [&](std::size_t done) {
            if (done != 1) return;
            panel = row(0);
            for (int r = kAreaRow; r < kStatusRow && reversed_row < 0; ++r)
                for (int c = 0; c < 80; ++c)
                    if ((console->attr_at(c, r) & 0x70) != 0) {
                        reversed_row = r;
                        found_row = row(r);
                        break;
                    }
        });
        if (control == ControlLines::shown) {
            // The control line of the first message shows the word.
            EXPECT_EQ(panel.substr(0, 13), "Msg number: 1");
            EXPECT_EQ(found_row, "MSGID: 1 needle");
        } else {
            // Hidden, it is passed over: the next match is in message 2, on its
            // 20th row shown (its 29th line).
            EXPECT_EQ(panel.substr(0, 13), "Msg number: 2");
            EXPECT_EQ(found_row, "line 29 needle");
        }
    }
}

TEST(HideControlOption, ShowLeavesThemOutOnlyWhenAsked) {
    packet::MessageHeader header{};
    packet::AddressBlock address{};
    const std::vector<std::uint8_t> text = bytes_of("Hello\r\n" + control('0', "MSGID: 1") + "World\r\n");
    const std::string shown = cli::printed_message(header, address, text, {}, {false, {}});
    const std::string hidden = cli::printed_message(header, address, text, {}, {false, {}}, ControlLines::hidden);
    EXPECT_NE(shown.find("Hello\nMSGID: 1\nWorld\n"), std::string::npos) << shown;
    EXPECT_NE(hidden.find("Hello\nWorld\n"), std::string::npos) << hidden;
    EXPECT_EQ(hidden.find("MSGID"), std::string::npos);

    const char* with_show[] = {"netloupe", "--show", "1", "--hide-control", "P.PKT", nullptr};
    const cli::CommandLine show = cli::read_command_line(5, with_show);
    EXPECT_EQ(show.request, cli::Request::show);
    EXPECT_TRUE(show.hide_control);
    const char* with_list[] = {"netloupe", "--list", "--hide-control", "P.PKT", nullptr};
    EXPECT_EQ(cli::read_command_line(4, with_list).request, cli::Request::bad_usage);
}

}  // namespace
