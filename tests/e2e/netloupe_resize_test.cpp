// The terminal's size changing in the middle of each screen, on a real
// terminal emulator: the viewer, the lister and both choosers lay themselves
// out again at once; a box waiting for input keeps its size until it closes;
// below 80 x 24 one line says so and only Esc counts.
#include <optional>

#include "e2e/e2e_test.h"
#include "screen/screen_size.h"

namespace {

bool row_starts_with(const VtermTerminal& t, int row, const std::string& text) {
    return t.row_text(row).rfind(text, 0) == 0;
}

// A framed box on the screen: the rows and columns of its corners.
struct Box {
    int top = -1, left = -1, bottom = -1, right = -1;
};

// The box whose top edge carries `title`.
std::optional<Box> find_box(const VtermTerminal& t, const std::string& title, int columns, int rows) {
    for (int r = 0; r < rows; ++r) {
        if (t.row_text(r).find(title) == std::string::npos) continue;
        Box box;
        box.top = r;
        for (int c = 0; c < columns; ++c) {
            if (t.cell(r, c).text == "┌" && box.left < 0) box.left = c;
            if (t.cell(r, c).text == "┐") box.right = c;
        }
        for (int b = r + 1; b < rows && box.left >= 0; ++b)
            if (t.cell(b, box.left).text == "└") {
                box.bottom = b;
                break;
            }
        if (box.left >= 0 && box.right > box.left && box.bottom > box.top) return box;
    }
    return std::nullopt;
}

// Whether the box titled `title` stands in the middle of a columns x rows screen.
bool centred(const VtermTerminal& t, const std::string& title, int columns, int rows) {
    const std::optional<Box> box = find_box(t, title, columns, rows);
    if (!box) return false;
    const int width = box->right - box->left + 1, height = box->bottom - box->top + 1;
    return box->left == (columns - width) / 2 && box->top == (rows - height) / 2;
}

// The viewer on a packet of the demo host: message 1 of three; the second
// message's text is 60 numbered lines, each wider than 80 columns.
class ResizeInFileMode : public ::testing::Test {
protected:
    void SetUp() override {
        TestMessage first;
        first.title = "Short";
        first.text = "One line\r\n";
        TestMessage second;
        second.title = "Long lines";
        second.text.clear();
        for (int i = 1; i <= 60; ++i)
            second.text += "Line " + std::to_string(i) + " " + std::string(85, '=') + "|\r\n";
        TestMessage third;
        third.title = "Third";
        builder.add(first).add(second).add(third);
        write_bytes((host.work() / "SIZES.PKT").string(), builder.bytes());
        ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\SIZES.PKT"}, host.environment(), host.work().string())) << t.error();
        ASSERT_TRUE(t.wait_for_text("Msg number: 1 of 3")) << dump(t);
    }

    // The viewer drawn for a screen of that size: the panel on the first
    // row, the rule as wide as the screen, the status line on the last row.
    bool laid_out(int columns, int rows) {
        return t.wait_until([&] {
            return row_starts_with(t, 0, "Msg number:") && t.cell(5, columns - 1).text == "─" &&
                   row_starts_with(t, rows - 1, " Press ? for help...");
        });
    }

    DemoHost host;
    PacketBuilder builder;
    VtermTerminal t;
};

TEST_F(ResizeInFileMode, TheViewerLaysItselfOutAgainAndKeepsTheFirstLineShown) {
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Msg number: 2 of 3")) << dump(t);
    t.send(kPageDown);
    // The text wraps at 80 columns: each numbered line takes two rows, and a
    // page of 18 rows puts line 10 at the top.
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Line 1 ") == std::string::npos; })) << dump(t);
    const int area_row = 6;
    ASSERT_TRUE(row_starts_with(t, area_row, "Line 10 =")) << dump(t);

    t.resize(132, 40);
    ASSERT_TRUE(laid_out(132, 40)) << dump(t);
    // One row a line now, starting with the line that was at the top.
    EXPECT_TRUE(row_starts_with(t, area_row, "Line 10 =")) << dump(t);
    EXPECT_NE(t.row_text(area_row).find("=|"), std::string::npos) << "the whole line on its row\n" << dump(t);
    EXPECT_TRUE(row_starts_with(t, area_row + 1, "Line 11 =")) << dump(t);
    EXPECT_EQ(t.cell(area_row - 1, 131).text, "─") << "the rule across the new width\n" << dump(t);

    // Narrower again: line 10 at the top once more.
    t.resize(80, 24);
    ASSERT_TRUE(laid_out(80, 24)) << dump(t);
    EXPECT_TRUE(row_starts_with(t, area_row, "Line 10 =")) << dump(t);
    EXPECT_TRUE(row_starts_with(t, area_row + 2, "Line 11 =")) << dump(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

TEST_F(ResizeInFileMode, TooSmallShowsOneLineAndOnlyEscCounts) {
    t.resize(70, 20);
    const std::string line = screen::too_small_text(70, 20);
    ASSERT_EQ(line, "Terminal too small (70 x 20): 80 x 24 needed");
    ASSERT_TRUE(t.wait_until([&] { return t.row_text(9).find(line) == std::string::npos ? false : true; }))
        << dump(t);
    EXPECT_EQ(t.row_text(9).find(line), static_cast<std::size_t>((70 - line.size()) / 2)) << dump(t);
    EXPECT_EQ(t.screen_text().find("Msg number"), std::string::npos) << "nothing else on the screen\n" << dump(t);

    // Still too small; the size shown follows. The Right arrow is dropped.
    t.resize(79, 30);
    ASSERT_TRUE(t.wait_for_text(screen::too_small_text(79, 30))) << dump(t);
    t.send("\x1b[C");
    t.resize(90, 30);
    ASSERT_TRUE(laid_out(90, 30)) << dump(t);
    EXPECT_TRUE(t.wait_for_text("Msg number: 1 of 3")) << "the Right arrow pressed meanwhile did nothing\n" << dump(t);

    // Esc while too small leaves the viewer once the size is back.
    t.resize(60, 10);
    ASSERT_TRUE(t.wait_for_text(screen::too_small_text(60, 10))) << dump(t);
    t.send(kEsc);
    t.resize(80, 25);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_TRUE(t.wait_for_text("NETLOUPE version")) << dump(t);
}

TEST_F(ResizeInFileMode, ABoxWaitingForInputKeepsTheSizeUntilItCloses) {
    t.send("g");
    ASSERT_TRUE(t.wait_for_text("Goto message number:")) << dump(t);
    t.resize(100, 30);
    // The goto box is still there on the old screen, and what is typed reaches it.
    t.send("3");
    ASSERT_TRUE(t.wait_for_text("Goto message number: 3")) << dump(t);
    EXPECT_TRUE(row_starts_with(t, 24, " Press ? for help...")) << "the old size while the box waits\n" << dump(t);
    EXPECT_EQ(t.row_text(29), "") << dump(t);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Msg number: 3 of 3")) << dump(t);
    ASSERT_TRUE(laid_out(100, 30)) << dump(t);
    EXPECT_EQ(t.screen_text().find("Goto message number:"), std::string::npos) << dump(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

// The other boxes that wait for input, each resized while it waits: the
// screen keeps the old size, what is typed reaches the box, and once the box
// has closed the viewer is laid out at the new size (the save question ends
// the program). Each box on a viewer of its own.
TEST_F(ResizeInFileMode, EveryBoxWaitingForInputKeepsTheSizeUntilItCloses) {
    t.send(kEsc);
    ASSERT_EQ(t.wait_exit(), 0) << dump(t);
    struct Case {
        const char* what;
        std::string open;          // keys that bring the box up
        const char* box_text;      // shown once it waits
        std::string typed;         // sent after the resize
        const char* typed_shows;   // what the box shows of it
        std::string close;         // keys that end the box
        bool program_ends;
    };
    const Case cases[] = {
        {"search field menu", "S", "Choose search field:", kDown, "Choose search field:", kEsc, false},
        {"search string", "S\r", "Enter 'To-name' search string", "NOBODY", "NOBODY", "\r", false},
        {"extract file name", "X", "Enter filename:", "resized.txt", "RESIZED.TXT", "\r", false},
        {"error box", "XNOSUCHDIR/x.txt\r", "Can't create file.  Press a key.", "", "Can't create file.", " ",
         false},
        {"save question", std::string(kDel) + kEsc, "Save changes [Y/n]?", "", "Save changes [Y/n]?", "n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VtermTerminal v;
        ASSERT_TRUE(v.run({kNetloupe, "C:\\WORK\\SIZES.PKT"}, host.environment(), host.work().string())) << v.error();
        ASSERT_TRUE(v.wait_for_text("Msg number: 1 of 3")) << dump(v);
        v.send(c.open);
        ASSERT_TRUE(v.wait_for_text(c.box_text)) << dump(v);
        v.resize(100, 30);
        if (!c.typed.empty()) v.send(c.typed);
        ASSERT_TRUE(v.wait_for_text(c.typed_shows)) << dump(v);
        EXPECT_TRUE(row_starts_with(v, 24, " Press ? for help...")) << "the old size while the box waits\n"
                                                                  << dump(v);
        EXPECT_EQ(v.row_text(29), "") << dump(v);
        v.send(c.close);
        if (c.program_ends) {
            EXPECT_EQ(v.wait_exit(), 0) << dump(v);
            EXPECT_EQ(read_bytes((host.work() / "SIZES.PKT").string()), builder.bytes()) << "N keeps the packet";
            continue;
        }
        ASSERT_TRUE(v.wait_until([&] {
            return row_starts_with(v, 0, "Msg number:") && v.cell(5, 99).text == "─" &&
                   row_starts_with(v, 29, " Press ? for help...");
        })) << dump(v);
        EXPECT_EQ(v.screen_text().find(c.box_text), std::string::npos) << dump(v);
        v.send(kEsc);
        EXPECT_EQ(v.wait_exit(), 0) << dump(v);
    }
    EXPECT_TRUE(fs::exists(host.work() / "RESIZED.TXT")) << "the name typed after the resize was taken whole";
}

TEST_F(ResizeInFileMode, TheListerFillsTheNewScreenWithTheSameRowSelected) {
    t.send("L");
    ASSERT_TRUE(t.wait_for_text("Message Lister")) << dump(t);
    t.send(kDown);
    t.send("o");   // by date: all three at time 0, in packet order
    ASSERT_TRUE(t.wait_for_text("Order: Date")) << dump(t);
    t.resize(110, 35);
    ASSERT_TRUE(t.wait_until([&] {
        const std::optional<Box> box = find_box(t, "Message Lister", 110, 35);
        return box && box->left == 0 && box->right == 109 && box->bottom == 32;
    })) << dump(t);
    // The rows below the box may come in a later write than the box.
    EXPECT_TRUE(t.wait_until([&] { return row_starts_with(t, 33, "Use cursor keys/home/end/pgup/pgdn to move"); }))
        << dump(t);
    EXPECT_TRUE(t.wait_until([&] { return row_starts_with(t, 34, "Order: Date"); })) << dump(t);
    // The bar (0x7F, bright white on light grey) is still on message 2.
    EXPECT_EQ(t.cell(3, 2).text, "2") << dump(t);
    EXPECT_EQ(t.cell(3, 2).background, 7) << dump(t);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Msg number: 2 of 3")) << dump(t);
    ASSERT_TRUE(laid_out(110, 35)) << dump(t);

    // Too small over the lister: Enter is dropped, Esc closes the lister
    // once the size is back, on the message it was opened from.
    t.send("L");
    ASSERT_TRUE(t.wait_for_text("Message Lister")) << dump(t);
    t.resize(75, 22);
    ASSERT_TRUE(t.wait_for_text(screen::too_small_text(75, 22))) << dump(t);
    t.send("\r");
    t.send(kEsc);
    t.resize(80, 25);
    ASSERT_TRUE(laid_out(80, 25)) << dump(t);
    EXPECT_TRUE(t.wait_for_text("Msg number: 2 of 3")) << dump(t);
    EXPECT_EQ(t.screen_text().find("Message Lister"), std::string::npos) << dump(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

// Network mode on the demo host: both lists stay in the middle of the screen.
TEST(ResizeInNetworkMode, BothChoosersStayCentred) {
    DemoHost host;
    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "NETWORKID=1"}, host.environment(), host.work().string())) << t.error();
    ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
    ASSERT_TRUE(centred(t, "Choose a node", 80, 25)) << dump(t);
    // The second node's number, under the first one's row.
    std::string second;
    for (int r = 0; r + 1 < 25 && second.empty(); ++r) {
        if (t.row_text(r).find("│1001 ") == std::string::npos) continue;
        const std::string below = t.row_text(r + 1);
        const std::size_t at = below.find("│") + std::string("│").size();
        second = below.substr(at, below.find(' ', at) - at);
    }
    ASSERT_FALSE(second.empty()) << dump(t);
    t.send(kDown);
    t.resize(120, 40);
    ASSERT_TRUE(t.wait_until([&] { return centred(t, "Choose a node", 120, 40); })) << dump(t);
    t.send("\r");   // the bar stayed on the second node
    const std::string title = "Packets for " + second;
    ASSERT_TRUE(t.wait_for_text(title)) << dump(t);
    ASSERT_TRUE(centred(t, title, 120, 40)) << dump(t);
    t.resize(90, 28);
    ASSERT_TRUE(t.wait_until([&] { return centred(t, title, 90, 28); })) << dump(t);
    EXPECT_EQ(t.screen_text().find("Choose a node"), std::string::npos) << dump(t);
    // Too small over the packet list: Enter is dropped, Esc leaves the list
    // once the size is back.
    t.resize(70, 20);
    ASSERT_TRUE(t.wait_for_text(screen::too_small_text(70, 20))) << dump(t);
    t.send("\r");
    t.send(kEsc);
    t.resize(90, 28);
    ASSERT_TRUE(t.wait_until([&] { return centred(t, "Choose a node", 90, 28); })) << dump(t);
    EXPECT_EQ(t.screen_text().find(title), std::string::npos) << dump(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

}  // namespace
