// The mouse on a real terminal emulator: the program asks for reports where
// the terminal has them, the wheel scrolls and moves bars, clicks choose, and
// every way out (the end, a fatal error, a stop, a child program) gives the
// mouse back to the terminal. NETLOUPE_MOUSE=0 leaves it to the terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/e2e_test.h"

namespace {

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

void open_demo_packet(VtermTerminal& t, const DemoHost& host, std::vector<std::string> env = {}) {
    if (env.empty()) env = host.environment();
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\DEMO.PKT"}, env, host.work().string())) << t.error();
    ASSERT_TRUE(t.wait_for_text("Msg number: 1")) << dump(t);
}

// The row under the header panel's rule: the first row of the text.
int text_area_row(const VtermTerminal& t) {
    for (int row = 0; row < 25; ++row)
        if (t.row_text(row).rfind("────────", 0) == 0) return row + 1;
    return -1;
}

TEST(NetloupeMouse, TheWheelScrollsTheViewerAndAClickOnTheStatusLineOpensTheHelp) {
    DemoHost host;
    VtermTerminal t;
    ASSERT_NO_FATAL_FAILURE(open_demo_packet(t, host));
    ASSERT_TRUE(t.mouse_reported()) << "xterm-256color reports the mouse";
    // The rule and the text under it may come after the panel's first line.
    ASSERT_TRUE(t.wait_until([&] { return text_area_row(t) > 0 && t.row_text(text_area_row(t) + 3) != ""; }))
        << "a text long enough to scroll\n" << dump(t);
    const int area = text_area_row(t);
    const std::string fourth = t.row_text(area + 3);

    t.wheel(area + 5, 10, false);
    ASSERT_TRUE(t.wait_until([&] { return t.row_text(area) == fourth; })) << dump(t);
    t.wheel(area + 5, 10, true);
    ASSERT_TRUE(t.wait_until([&] { return t.row_text(area + 3) == fourth; })) << dump(t);

    t.click(24, 5);
    ASSERT_TRUE(t.wait_for_text("NETLOUPE version")) << dump(t);
    t.click(10, 40);   // a click is the help box's key
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("NETLOUPE version") == std::string::npos; }))
        << dump(t);

    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_FALSE(t.mouse_reported()) << "the mouse is the terminal's again";
}

TEST(NetloupeMouse, TheWheelMovesTheListersBarAndAClickChooses) {
    DemoHost host;
    VtermTerminal t;
    ASSERT_NO_FATAL_FAILURE(open_demo_packet(t, host));
    t.send("L");
    ASSERT_TRUE(t.wait_for_text("Choose a message.")) << dump(t);
    t.wheel(10, 40, false);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Msg number: 2")) << dump(t);

    t.send("L");
    ASSERT_TRUE(t.wait_for_text("Choose a message.")) << dump(t);
    t.click(4, 40);   // the bar is on message 2, the window's first row: the bar to message 4
    t.click(4, 40);   // and again: chosen
    ASSERT_TRUE(t.wait_for_text("Msg number: 4")) << dump(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

// The node list's first row is screen row 8, the packet list's row 9.
TEST(NetloupeMouse, ClicksChooseANodeAndAZippedPacketAndTheMouseIsOffWhileTheArchiverRuns) {
    DemoHost host;
    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "NETWORKID=1"}, host.environment(), host.work().string())) << t.error();
    ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
    t.click(8, 20);
    t.click(8, 20);
    ASSERT_TRUE(t.wait_for_text("Packets for 1001")) << dump(t);
    t.wheel(12, 30, false);
    t.click(10, 30);   // the bar's row after the wheel: the second packet, zipped
    ASSERT_TRUE(t.wait_for_text("Msg number: 1 of 2")) << dump(t);
    EXPECT_TRUE(t.wait_for_text("(A0000001.001)")) << dump(t);
    EXPECT_TRUE(t.mouse_reported());

    // PKUNZIP ran between "Swapping..." and the viewer: the mouse was off.
    const std::string& out = t.output();
    const std::size_t swapping = out.find("Swapping...");
    ASSERT_NE(swapping, std::string::npos);
    const std::size_t off = out.find(kMouseOff, swapping), on = out.find(kMouseOn, swapping);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(off, on);

    t.send(kEsc);
    ASSERT_TRUE(t.wait_for_text("Zip? Filename")) << dump(t);
    t.send(kEsc);
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Packets for") == std::string::npos; })) << dump(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_FALSE(t.mouse_reported());
}

TEST(NetloupeMouse, AFatalErrorBoxTakesAClickAndGivesTheMouseBack) {
    DemoHost host;
    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\NOPE.PKT"}, host.environment(), host.work().string()));
    ASSERT_TRUE(t.wait_for_text("Press a key to exit...")) << dump(t);
    ASSERT_TRUE(t.mouse_reported());
    t.click(12, 40);
    EXPECT_EQ(t.wait_exit(), 255) << dump(t);
    EXPECT_FALSE(t.mouse_reported());
    EXPECT_TRUE(t.in_normal_mode());
}

TEST(NetloupeMouse, NetloupeMouseZeroLeavesTheMouseToTheTerminal) {
    DemoHost host;
    VtermTerminal t;
    auto env = host.environment();
    env.push_back("NETLOUPE_MOUSE=0");
    ASSERT_NO_FATAL_FAILURE(open_demo_packet(t, host, env));
    EXPECT_FALSE(t.mouse_reported());
    // libvterm reports a click even so, in the old X10 form; the program,
    // which did not ask, takes it for nothing: the help box stays shut.
    t.click(24, 5);
    t.send(kRight);
    ASSERT_TRUE(t.wait_for_text("Msg number: 2")) << dump(t);
    EXPECT_EQ(t.screen_text().find("NETLOUPE version"), std::string::npos) << dump(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_EQ(t.output().find("\x1b[?1000"), std::string::npos);
    EXPECT_EQ(t.output().find("\x1b[?1006"), std::string::npos);
}

// A terminal type without a mouse report gets no request.
TEST(NetloupeMouse, NoRequestWhereTheTerminalHasNoMouse) {
    DemoHost host;
    VtermTerminal t;
    auto env = host.environment();
    for (std::string& v : env)
        if (v.rfind("TERM=", 0) == 0) v = "TERM=vt220";
    ASSERT_NO_FATAL_FAILURE(open_demo_packet(t, host, env));
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_EQ(t.output().find("\x1b[?1000"), std::string::npos);
}

}  // namespace
