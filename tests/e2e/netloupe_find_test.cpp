// Finding text on a real terminal emulator: a pattern typed with a non-ASCII
// letter, found in a later message through its colours, scrolled into view
// and shown reversed; the next find says "Not found!".
#include "e2e/e2e_test.h"

namespace {

TestMessage numbered(int message, int lines) {
    TestMessage m;
    m.title = "Message " + std::to_string(message);
    m.text.clear();
    for (int line = 1; line <= lines; ++line)
        m.text += "M" + std::to_string(message) + " line " + std::to_string(line) + "\r\n";
    return m;
}

// A cell shown on a background colour (the texts here are all on black).
bool reversed(const e2e::ScreenCell& cell) { return cell.reverse || cell.background > 0; }

// The row of the screen that shows `text`, or -1.
int row_showing(const VtermTerminal& t, const std::string& text) {
    for (int row = 0; row < 25; ++row)
        if (t.row_text(row).find(text) != std::string::npos) return row;
    return -1;
}

TEST(NetloupeFind, FindsInALaterMessageScrollsItIntoViewReversed) {
    DemoHost host;
    PacketBuilder builder;
    builder.add(numbered(1, 10)).add(numbered(2, 30));
    // Line 30 of 61: colours inside the words, é as code page 437 byte 0x82.
    TestMessage third = numbered(3, 60);
    const std::string line_29 = "M3 line 29\r\n";
    third.text.insert(third.text.find(line_29) + line_29.size(),
                      "the new Pr\x1b[1;33mice\x1b[0m li\x03" "5st: caf\x82 au lait\r\n");
    builder.add(third).add(numbered(4, 5));
    write_bytes((host.work() / "FIND.PKT").string(), builder.bytes());

    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\FIND.PKT"}, host.environment(), host.work().string())) << t.error();
    ASSERT_TRUE(t.wait_for_text("Msg number: 1 of 4")) << dump(t);

    t.send("/");
    ASSERT_TRUE(t.wait_for_text("Find text (regular expression):")) << dump(t);
    t.send("price list: caf\xc3\xa9\r");   // typed as UTF-8
    ASSERT_TRUE(t.wait_for_text("Msg number: 3 of 4")) << dump(t);
    ASSERT_TRUE(t.wait_for_text("Press ? for help")) << dump(t);

    // The line is in view (the text is longer than the area: on its top row),
    // its lines before it scrolled away.
    const int row = row_showing(t, "the new Price list: café au lait");
    ASSERT_GE(row, 0) << dump(t);
    EXPECT_EQ(row_showing(t, "M3 line 29"), -1) << dump(t);
    EXPECT_EQ(t.row_text(row - 1).find_first_not_of("─"), std::string::npos) << "the rule above the text area\n"
                                                                             << dump(t);
    // "Price list: café" reversed: its colours on black become black on its
    // colours; the words around it stay on black.
    const int begin = 8, end = 8 + 16;
    for (int column = begin; column < end; ++column)
        EXPECT_TRUE(reversed(t.cell(row, column))) << "column " << column << "\n" << dump(t);
    EXPECT_FALSE(reversed(t.cell(row, begin - 1))) << dump(t);
    EXPECT_FALSE(reversed(t.cell(row, end))) << dump(t);

    // Nothing further on: the status line says so and the screen stays.
    t.send("n");
    ASSERT_TRUE(t.wait_for_text("Not found!")) << dump(t);
    EXPECT_EQ(row_showing(t, "the new Price list: café au lait"), row) << dump(t);

    // A line up places the rows again, without the reverse.
    t.send("\x1b[A");
    ASSERT_TRUE(t.wait_for_text("M3 line 29")) << dump(t);
    const int moved = row_showing(t, "the new Price list: café au lait");
    ASSERT_EQ(moved, row + 1) << dump(t);
    EXPECT_FALSE(reversed(t.cell(moved, begin))) << dump(t);

    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

}  // namespace
