// The screen demo on a real terminal emulator: what the terminal console
// shows, how keys arrive, and what is left when the program ends.
#include <csignal>

#include "e2e/e2e_test.h"

namespace {

const std::string kDemo = e2e::built_program("screen_demo");

// Palette indices as the terminal shows display colours.
constexpr int kBlack = 0, kRed = 1, kBlue = 4, kLightGrey = 7, kYellow = 11, kWhite = 15;

// The demo started and its first screen drawn.
void start_demo(VtermTerminal& t, std::vector<std::string> args = {}) {
    args.insert(args.begin(), kDemo);
    ASSERT_TRUE(t.run(args)) << t.error();
    ASSERT_TRUE(t.wait_for_text("key: (none yet)")) << dump(t);
}

TEST(ScreenDemo, DrawsBoxesGlyphsAndColours) {
    VtermTerminal t;
    start_demo(t);

    EXPECT_EQ(t.cell(2, 2).text, "┌");
    EXPECT_EQ(t.cell(2, 57).text, "┐");
    EXPECT_EQ(t.cell(15, 2).text, "└");
    EXPECT_EQ(t.cell(15, 57).text, "┘");
    EXPECT_NE(t.row_text(2).find("┤ Outer box ├"), std::string::npos) << dump(t);
    EXPECT_NE(t.row_text(7).find("┤ Inner box ├"), std::string::npos) << dump(t);
    EXPECT_NE(t.row_text(9).find("Shade: ░░░░░ plus-minus: ± faces: ☺☻"), std::string::npos) << dump(t);

    // Yellow on blue (0x1E) inside the outer box.
    const e2e::ScreenCell outer = t.cell(3, 3);
    EXPECT_EQ(outer.text, "Y");
    EXPECT_EQ(outer.foreground, kYellow);
    EXPECT_EQ(outer.background, kBlue);
    EXPECT_FALSE(outer.blink);

    // White on red (0x4F) in the inner box, and through colour code C.
    EXPECT_EQ(t.cell(8, 9).foreground, kWhite);
    EXPECT_EQ(t.cell(8, 9).background, kRed);
    EXPECT_EQ(t.cell(4, 3).text, "C");
    EXPECT_EQ(t.cell(4, 3).background, kRed);

    // ANSI: ESC [ 1;33;44 m is yellow on blue, ESC [ 0 m light grey on black.
    EXPECT_EQ(t.cell(5, 3).text, "A");
    EXPECT_EQ(t.cell(5, 3).foreground, kYellow);
    EXPECT_EQ(t.cell(5, 3).background, kBlue);
    ASSERT_EQ(t.cell(5, 31).text, "a") << dump(t);
    EXPECT_EQ(t.cell(5, 31).foreground, kLightGrey);
    EXPECT_EQ(t.cell(5, 31).background, kBlack);

    // 0x8F: bright white, blinking.
    const e2e::ScreenCell blink = t.cell(10, 9);
    EXPECT_EQ(blink.text, "B");
    EXPECT_EQ(blink.foreground, kWhite);
    EXPECT_EQ(blink.background, kBlack);
    EXPECT_TRUE(blink.blink);

    EXPECT_FALSE(t.cursor().visible);
    EXPECT_FALSE(t.screen().alternate_screen_used());
    EXPECT_EQ(t.output().find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(t.output().find("\x1b[?47h"), std::string::npos);
}

TEST(ScreenDemo, KeysArriveAsThePcKeyboardGivesThem) {
    VtermTerminal t;
    start_demo(t);
    struct Case {
        const char* sent;
        const char* shown;
    };
    const Case cases[] = {
        {"\x1b[1;5D", "key: 0 115"},  // Ctrl-Left, xterm
        {"\x1bOc", "key: 0 116"},     // Ctrl-Right, rxvt
        {"\x1b[A", "key: 0 72"},
        {"\x1b[4~", "key: 0 79"},     // End, Linux console
        {"\x7f", "key: 8"},
        {"\r", "key: 13"},
        {"\xc3\xa9", "key: 130"},     // é as code page 437
    };
    for (const Case& c : cases) {
        t.send(c.sent);
        EXPECT_TRUE(t.wait_for_text(c.shown)) << c.shown << "\n" << dump(t);
    }
    // An unknown sequence is swallowed whole: only the x after it arrives.
    t.send("\x1b[99;9~x");
    ASSERT_TRUE(t.wait_for_text("key: 120")) << dump(t);
    EXPECT_NE(t.row_text(23).find(" 0 79 8 13 130 120"), std::string::npos) << dump(t);

    // A lone Esc is Esc, after its short wait; it leaves the demo.
    t.send("\x1b");
    EXPECT_TRUE(t.wait_for_text("key: 27")) << dump(t);
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(ScreenDemo, ScreenStaysAfterTheEndAndTheTerminalIsGivenBack) {
    VtermTerminal t;
    start_demo(t);
    t.send("\x1b");
    ASSERT_EQ(t.wait_exit(), 0) << dump(t);

    // The exit sequence scrolled the screen up by six rows; nothing cleared it.
    EXPECT_EQ(t.row_text(23), "screen demo done") << dump(t);
    EXPECT_NE(t.row_text(2).find("White on red, nested."), std::string::npos) << dump(t);
    EXPECT_EQ(t.cell(2, 9).background, kRed);
    EXPECT_EQ(t.cursor().row, 24);
    EXPECT_EQ(t.cursor().column, 0);
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_FALSE(t.screen().alternate_screen_used());
    EXPECT_TRUE(t.in_normal_mode());
    // What the shell writes next comes in its default colours.
    t.emulate("$ ");
    EXPECT_EQ(t.cell(24, 0).foreground, -1);
    EXPECT_EQ(t.cell(24, 0).background, -1);
}

TEST(ScreenDemo, UsageInLineModeIsPlainTextAtTheShellsCursor) {
    VtermTerminal t;
    t.emulate("$ screen_demo --usage\r\n");
    ASSERT_TRUE(t.run({kDemo, "--usage"})) << t.error();
    EXPECT_EQ(t.wait_exit(), 255);
    const std::vector<std::string> expected = {"$ screen_demo --usage", "", "Usage:", "screen_demo (to show the screen)",
                                               "", "or", "", "screen_demo --fatal", ""};
    for (int row = 0; row < static_cast<int>(expected.size()); ++row)
        EXPECT_EQ(t.row_text(row), expected[row]) << "row " << row;
    EXPECT_EQ(t.cursor().row, 8);
    EXPECT_EQ(t.cursor().column, 0);
    EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "no control sequences in line mode";
}

TEST(ScreenDemo, FatalErrorLeavesItsRedBox) {
    VtermTerminal t;
    ASSERT_TRUE(t.run({kDemo, "--fatal"})) << t.error();
    ASSERT_TRUE(t.wait_for_text("Press a key to exit...")) << dump(t);
    const std::string message = "Demo fatal error from the command line";
    // The box: message + 2 wide, 5 high, centred; white on red.
    const int width = static_cast<int>(message.size()) + 2;
    const int left = (80 - width) / 2;
    const int top = (25 - 5) / 2;
    EXPECT_EQ(t.cell(top, left).text, "┌");
    EXPECT_EQ(t.cell(top + 4, left + width - 1).text, "┘");
    EXPECT_NE(t.row_text(top + 1).find("An error has occured:"), std::string::npos) << dump(t);
    EXPECT_NE(t.row_text(top + 2).find(message), std::string::npos) << dump(t);
    EXPECT_EQ(t.cell(top + 2, left + 1).foreground, kWhite);
    EXPECT_EQ(t.cell(top + 2, left + 1).background, kRed);

    t.send("\x1b[1;5C");  // an extended key answers like any other
    EXPECT_EQ(t.wait_exit(), 255) << dump(t);
    // The screen moved up by the new line the shell goes on from.
    EXPECT_NE(t.row_text(top + 1).find(message), std::string::npos) << "the box stays\n" << dump(t);
    EXPECT_EQ(t.cell(top + 1, left + 1).background, kRed);
    EXPECT_NE(t.row_text(1).find("Outer box"), std::string::npos) << "the screen under it too\n" << dump(t);
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.cursor().row, 24);
    EXPECT_EQ(t.cursor().column, 0);
    EXPECT_TRUE(t.in_normal_mode());
}

TEST(ScreenDemo, FatalErrorFromAKey) {
    VtermTerminal t;
    start_demo(t);
    t.send("f");
    ASSERT_TRUE(t.wait_for_text("Demo fatal error")) << dump(t);
    t.send(" ");
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_TRUE(t.wait_for_text("An error has occured:", 0));
}

TEST(ScreenDemo, LineEditorShowsTheCursorAndItsShape) {
    VtermTerminal t;
    start_demo(t);
    t.send("e");
    ASSERT_TRUE(t.wait_for_text("Type a text")) << dump(t);
    // The field starts on the row after the prompt, the cursor after "abc".
    ASSERT_TRUE(t.wait_until([&] { return t.cursor().visible; })) << dump(t);
    const e2e::ScreenCursor insert = t.cursor();
    EXPECT_EQ(insert.shape, e2e::ScreenCursor::underline);
    EXPECT_EQ(t.cell(insert.row, insert.column).text, "░");
    EXPECT_EQ(t.cell(insert.row, insert.column - 3).text, "a");
    EXPECT_EQ(t.cell(insert.row, insert.column).foreground, kBlack);
    EXPECT_EQ(t.cell(insert.row, insert.column).background, kLightGrey);

    t.send("\x1b[2~");  // Insert: overwrite mode, a block cursor
    ASSERT_TRUE(t.wait_until([&] { return t.cursor().shape == e2e::ScreenCursor::block; })) << dump(t);
    t.send("\x1b[H");   // Home, then type over the text
    t.send("XY\r");
    ASSERT_TRUE(t.wait_for_text("edited: [XYc]")) << dump(t);
    EXPECT_FALSE(t.cursor().visible);
    EXPECT_EQ(t.row_text(11).find("Type a text"), std::string::npos) << "the box is gone";
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
    // Leaving gives the terminal its own cursor shape back.
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.cursor().shape, e2e::ScreenCursor::block);
}

TEST(ScreenDemo, ListChooserMovesItsBar) {
    VtermTerminal t;
    start_demo(t);
    t.send("l");
    ASSERT_TRUE(t.wait_for_text("Banana")) << dump(t);
    t.send("\x1b[B\x1b[B");
    ASSERT_TRUE(t.wait_until([&] { return t.cell(5, 61).background == kLightGrey; })) << dump(t);
    EXPECT_EQ(t.cell(5, 61).text, "C");
    EXPECT_EQ(t.cell(5, 61).foreground, kBlack);
    EXPECT_EQ(t.cell(3, 61).background, kBlue);
    t.send("\r");
    EXPECT_TRUE(t.wait_for_text("chosen: Cherry")) << dump(t);
    EXPECT_EQ(t.row_text(3).find("Apple"), std::string::npos) << "the list's box is closed";
}

TEST(ScreenDemo, ChildProgramGetsTheTerminalInItsNormalMode) {
    VtermTerminal t;
    start_demo(t);
    t.send("c");
    ASSERT_TRUE(t.wait_for_text("child-running")) << dump(t);
    EXPECT_TRUE(t.in_normal_mode());
    EXPECT_TRUE(t.cursor().visible);
    t.send("ok\r");
    ASSERT_TRUE(t.wait_for_text("child status: 0")) << dump(t);
    // Repainted whole: what the child wrote is gone, the demo's screen is back.
    EXPECT_EQ(t.screen_text().find("child-"), std::string::npos) << dump(t);
    EXPECT_NE(t.row_text(2).find("Outer box"), std::string::npos) << dump(t);
    EXPECT_FALSE(t.in_normal_mode());
    EXPECT_FALSE(t.cursor().visible);
    t.send("\x1b[B");
    EXPECT_TRUE(t.wait_for_text("key: 0 80")) << "keys arrive decoded again\n" << dump(t);
}

TEST(ScreenDemo, ResizeRepaintsTheWholeScreen) {
    VtermTerminal t;
    start_demo(t);
    t.emulate("\x1b[2J\x1b[Hspoiled");
    t.resize(100, 30);
    ASSERT_TRUE(t.wait_for_text("Outer box")) << dump(t);
    EXPECT_EQ(t.row_text(0).find("spoiled"), std::string::npos) << dump(t);
    EXPECT_EQ(t.cell(2, 2).text, "┌");
    // The logical size stays 80 x 25: nothing is drawn beyond it.
    EXPECT_EQ(t.row_text(2).size(), t.row_text(2).find("┐") + std::string("┐").size());
    t.send("\x1b[B");
    EXPECT_TRUE(t.wait_for_text("key: 0 80")) << dump(t);
    EXPECT_EQ(t.row_text(21), "key: 0 80");
}

TEST(ScreenDemo, LargerTerminalIsUsedWhole) {
    VtermTerminal t(100, 30);
    start_demo(t);
    t.send("\x1b");
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(28), "screen demo done") << dump(t);
    EXPECT_EQ(t.cursor().row, 29);
}

TEST(ScreenDemo, SignalsGiveTheTerminalBack) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(testing::Message() << "signal " << signal_number);
        VtermTerminal t;
        start_demo(t);
        ASSERT_FALSE(t.in_normal_mode());
        t.signal(signal_number);
        EXPECT_EQ(t.wait_exit(), 128 + signal_number);
        EXPECT_TRUE(t.in_normal_mode());
        EXPECT_TRUE(t.cursor().visible);
        // The screen is left as drawn, moved up by the line break that gives
        // the shell a line of its own under it.
        EXPECT_NE(t.row_text(1).find("Outer box"), std::string::npos) << "the screen is left as drawn\n" << dump(t);
        EXPECT_EQ(t.cursor().row, 24);
        EXPECT_EQ(t.cursor().column, 0);
        t.emulate("$ ");
        EXPECT_EQ(t.cell(t.cursor().row, t.cursor().column - 1).foreground, -1) << "default colours";
    }
}

TEST(ScreenDemo, RefusesATerminalBelow80x24) {
    for (auto [columns, rows] : {std::pair{79, 24}, std::pair{80, 23}, std::pair{40, 10}}) {
        SCOPED_TRACE(testing::Message() << columns << " x " << rows);
        VtermTerminal t(columns, rows);
        e2e::RunOptions options;
        options.argv = {kDemo};
        options.env = e2e::default_environment();
        options.capture_stderr = true;
        ASSERT_TRUE(t.run(options)) << t.error();
        EXPECT_EQ(t.wait_exit(), 255);
        EXPECT_EQ(t.stderr_text(),
                  "screen_demo: The terminal is " + std::to_string(columns) + " x " + std::to_string(rows) +
                      " characters; at least 80 x 24 are needed.\n");
        EXPECT_EQ(t.output(), "") << "the terminal is not touched";
    }
}

TEST(ScreenDemo, RefusesAnUnknownOrUnfitTerminalType) {
    const std::pair<const char*, const char*> cases[] = {
        {"TERM=no-such-terminal", "screen_demo: Unknown terminal type \"no-such-terminal\" (check TERM).\n"},
        {"TERM=dumb", "screen_demo: The terminal type \"dumb\" cannot place the cursor.\n"},
    };
    for (const auto& [term, message] : cases) {
        VtermTerminal t;
        e2e::RunOptions options;
        options.argv = {kDemo};
        options.env = {term, "LANG=C.UTF-8"};
        options.capture_stderr = true;
        ASSERT_TRUE(t.run(options)) << t.error();
        EXPECT_EQ(t.wait_exit(), 255) << term;
        EXPECT_EQ(t.stderr_text(), message);
        EXPECT_EQ(t.output(), "");
    }
}

TEST(ScreenDemo, RefusesWhenInputIsNotATerminal) {
    VtermTerminal t;
    e2e::RunOptions options;
    options.argv = {kDemo};
    options.env = e2e::default_environment();
    options.stdin_from_dev_null = true;
    options.capture_stderr = true;
    ASSERT_TRUE(t.run(options)) << t.error();
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_EQ(t.stderr_text(), "screen_demo: Standard input and output must be a terminal.\n");
}

TEST(ScreenDemo, WithoutUtf8FramesFallBackToAscii) {
    VtermTerminal t;
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C", "LC_ALL=C"};
    ASSERT_TRUE(t.run({kDemo}, env)) << t.error();
    ASSERT_TRUE(t.wait_for_text("key: (none yet)")) << dump(t);
    EXPECT_EQ(t.cell(2, 2).text, "+");
    EXPECT_EQ(t.cell(3, 2).text, "|");
    EXPECT_NE(t.row_text(9).find("Shade: ::::: plus-minus: +"), std::string::npos) << dump(t);
    for (unsigned char b : t.output()) ASSERT_LT(b, 0x80);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
