// netloupe --show on a real terminal emulator: the text in colour, and no
// sequence of the message acting on the terminal itself.
#include "e2e/e2e_test.h"

namespace {

constexpr int kBlack = 0, kBrightRed = 9, kBlue = 4, kBrightWhite = 15, kDefault = -1;

// A message whose text colours itself and also carries sequences that would
// switch to the alternate screen, retitle the window and reset the terminal
// if they reached it.
std::string colour_packet(const TempDir& dir) {
    PacketBuilder builder;
    builder.add({.title = "Colours", .to_name = "",
                 .text = "\x03" "4Blue\x03" "0 grey\r\n"
                         "\x1b[1;31mRed\x1b[0m plain\r\n"
                         "\x1b[?1049h\x1b]0;owned\x07\x1b" "c\r\n"});
    const std::string path = dir.file("COLOUR.PKT");
    write_bytes(path, builder.bytes());
    return path;
}

}  // namespace

TEST(InspectorOnATerminal, ShowsColoursAsTheViewerWouldAndLeavesTheTerminalAlone) {
    TempDir dir;
    const std::string path = colour_packet(dir);
    VtermTerminal t;
    t.emulate("prompt$ netloupe --show 1\r\n");
    ASSERT_TRUE(t.run({kNetloupe, "--show", "1", path})) << t.error();
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);

    EXPECT_EQ(t.row_text(0).rfind("prompt$ netloupe --show 1", 0), 0u) << "nothing cleared or reset\n" << dump(t);
    EXPECT_EQ(t.row_text(1).rfind("Title     : Colours", 0), 0u) << dump(t);
    EXPECT_EQ(t.row_text(3).rfind("Blue grey", 0), 0u) << dump(t);
    EXPECT_EQ(t.cell(3, 0).foreground, kBrightWhite);
    EXPECT_EQ(t.cell(3, 0).background, kBlue);
    EXPECT_EQ(t.cell(3, 5).foreground, kDefault) << "light grey on black is the terminal's own colours";
    EXPECT_EQ(t.cell(3, 5).background, kDefault);

    EXPECT_EQ(t.row_text(4).rfind("Red plain", 0), 0u) << dump(t);
    EXPECT_EQ(t.cell(4, 0).foreground, kBrightRed);
    EXPECT_EQ(t.cell(4, 0).background, kBlack);
    EXPECT_EQ(t.cell(4, 4).foreground, kDefault);
    // The last line's sequences were read as the viewer reads them: they
    // left the terminal on its screen, and nothing of them but glyphs arrived.
    EXPECT_EQ(t.output().find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(t.output().find("\x1b]"), std::string::npos);
    EXPECT_EQ(t.output().find("\x1b" "c"), std::string::npos);

    EXPECT_EQ(t.cursor().row, 5) << "the shell goes on below the text (the open sequence took the last line break)\n" << dump(t);
    EXPECT_EQ(t.cursor().column, 0);
}

// On 256 colours without direct colour, as the viewer: the fixed entries
// nearest the VGA palette (xterm's #FFFFFF on #0000AF, #FF5F5F on #000000).
TEST(InspectorOnATerminal, On256ColoursShowsTheFixedEntriesNearestThePalette) {
    TempDir dir;
    const std::string path = colour_packet(dir);
    VtermTerminal t;
    std::vector<std::string> env = e2e::default_environment();
    std::erase(env, std::string("NETLOUPE_PALETTE=terminal"));
    ASSERT_TRUE(t.run({kNetloupe, "--show", "1", path}, env)) << t.error();
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    ASSERT_EQ(t.row_text(2).rfind("Blue grey", 0), 0u) << dump(t);
    EXPECT_EQ(t.cell(2, 0).foreground, 231);
    EXPECT_EQ(t.cell(2, 0).background, 19);
    ASSERT_EQ(t.row_text(3).rfind("Red plain", 0), 0u) << dump(t);
    EXPECT_EQ(t.cell(3, 0).foreground, 203);
    EXPECT_EQ(t.cell(3, 0).background, 16);
}

TEST(InspectorOnATerminal, PlainLeavesTheColoursOut) {
    TempDir dir;
    const std::string path = colour_packet(dir);
    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "--show", "1", "--plain", path})) << t.error();
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_EQ(t.row_text(2).rfind("Blue grey", 0), 0u) << dump(t);
    EXPECT_EQ(t.cell(2, 0).foreground, kDefault);
    EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "not a single escape byte";
}
