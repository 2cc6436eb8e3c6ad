// The viewer's commands on a real terminal emulator: a search found and not
// found, an extract written and appended, the lister opened, shifted, a mark
// toggled there and the packet saved without that message.
#include <vector>

#include "e2e/e2e_test.h"

namespace {

// Builds message n of the test packet. The number goes only into the text, so each extracted text
// can be told apart; sender and title are the caller's, and every other field keeps the
// TestMessage default.
TestMessage message(int n, const std::string& from, const std::string& title) {
    TestMessage m;
    m.from_name = from;
    m.title = title;
    m.text = "Text of message " + std::to_string(n) + "\r\n";
    return m;
}

// Five messages in C:\WORK\CMDS.PKT of the demo host; netloupe runs in C:\WORK.
class NetloupeCommands : public ::testing::Test {
protected:
    // Writes the packet before the program starts, then waits until message 1 is drawn, so that no
    // test types a key before the viewer is ready for it.
    void SetUp() override {
        builder.add(message(1, "Alice", "Message 1"))
            .add(message(2, "Bob Smith", "Message 2"))
            .add(message(3, "Carol", "Caf\x03" "5 news"))
            .add(message(4, "Dave Goldsmith", "Message 4"))
            .add(message(5, "Eve", "Message 5"));
        write_bytes(packet().string(), builder.bytes());
        ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\CMDS.PKT"}, host.environment(), work().string())) << t.error();
        ASSERT_TRUE(t.wait_for_text("Msg number: 1 of 5")) << dump(t);
    }
    fs::path work() const { return host.drive_c() / "WORK"; }
    fs::path packet() const { return work() / "CMDS.PKT"; }
    // Leaves the viewer without changes.
    void leave() {
        // Exit status 0 must come with no further key. A deleted mark would bring up the save
        // question first, so this suits only tests that leave the packet unchanged.
        t.send("\x1b");
        EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    }

    // Members are destroyed in reverse order, so the terminal goes before the host tree its
    // program runs in is removed.
    DemoHost host;
    PacketBuilder builder;
    VtermTerminal t;
};

// "S" searches from the first message and "s" after the current one. "smith" matches Bob Smith
// (2), then Dave Goldsmith (4) inside the name; after 4 only Eve is left, and the search does not
// wrap round to 2.
TEST_F(NetloupeCommands, SearchFindsFromTheFirstThenAfterTheCurrentThenNothing) {
    t.send("S");
    ASSERT_TRUE(t.wait_for_text("Choose search field:")) << dump(t);
    t.send(kDown);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Enter 'From-name' search string (case insensitive)")) << dump(t);
    t.send("smith\r");
    ASSERT_TRUE(t.wait_for_text("Msg number: 2 of 5")) << dump(t);

    // The next search offers From-name and "smith" again.
    t.send("s");
    ASSERT_TRUE(t.wait_for_text("Choose search field:")) << dump(t);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("smith")) << dump(t);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Msg number: 4 of 5")) << dump(t);

    t.send("s");
    ASSERT_TRUE(t.wait_for_text("Choose search field:")) << dump(t);
    // The first Enter takes the remembered field and the second the remembered string.
    t.send("\r\r");
    ASSERT_TRUE(t.wait_for_text("Not found!")) << dump(t);
    // A failed search leaves the current message in place, and the field menu is gone from the
    // screen.
    EXPECT_NE(t.screen_text().find("Msg number: 4 of 5"), std::string::npos) << dump(t);
    EXPECT_EQ(t.screen_text().find("Choose search field:"), std::string::npos) << dump(t);
    leave();
}

TEST_F(NetloupeCommands, ExtractWritesAFileThenAppendsToIt) {
    const fs::path saved = work() / "SAVED.TXT";
    t.send("x");
    ASSERT_TRUE(t.wait_for_text("Enter filename:")) << dump(t);
    t.send("saved.txt\r");
    // Message 1 is drawn again just as before, so the prompt's disappearance is the only sign that
    // the file can be read.
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Enter filename:") == std::string::npos; })) << dump(t);
    const std::string first =
        "Title     : Message 1\r\n\r\nTo        : RECIPIENT @2 DIRECTmail\r\n"
        "From      : Alice @1 DIRECTmail\r\nText of message 1\r\n";
    EXPECT_EQ(read_text(saved.string()), first);

    t.send(kRight);
    ASSERT_TRUE(t.wait_for_text("Msg number: 2 of 5")) << dump(t);
    t.send("X");
    ASSERT_TRUE(t.wait_for_text("Enter filename:")) << dump(t);
    t.send("saved.txt\r");
    ASSERT_TRUE(t.wait_for_text("File exists.  (A)ppend, (O)verwrite, or (Q)uit?")) << dump(t);
    EXPECT_TRUE(t.cursor().visible);
    t.send("a");
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("File exists.") == std::string::npos; })) << dump(t);
    // Appending adds the second message straight after the first, with no separator between them.
    EXPECT_EQ(read_text(saved.string()),
              first + "Title     : Message 2\r\n\r\nTo        : RECIPIENT @2 DIRECTmail\r\n"
                      "From      : Bob Smith @1 DIRECTmail\r\nText of message 2\r\n");
    EXPECT_FALSE(t.cursor().visible);
    leave();
}

TEST_F(NetloupeCommands, ListerShiftsMarksAndTheMarkIsSaved) {
    t.send("L");
    ASSERT_TRUE(t.wait_for_text("Message Lister")) << dump(t);
    ASSERT_TRUE(t.wait_for_text(" Num Del Type From")) << dump(t);
    EXPECT_TRUE(t.wait_for_text("Choose a message.  (840 used)")) << dump(t);

    t.send(kRight);   // the header and the rows from their tenth character on
    // The box edge pins the shift: the first ten characters of " Num Del Type From" are gone,
    // leaving "ype From".
    ASSERT_TRUE(t.wait_for_text("\u2502ype From")) << dump(t);
    EXPECT_NE(t.screen_text().find("\u2502  1 Alice @1"), std::string::npos) << dump(t);
    for (int i = 0; i < 8; ++i) t.send(kRight);   // to the titles: the colour code shows as its glyph
    ASSERT_TRUE(t.wait_for_text("Caf\u2665" "5 news")) << dump(t);
    // One Right and then eight more make nine, so nine Lefts bring back the unshifted rows.
    for (int i = 0; i < 9; ++i) t.send(kLeft);
    ASSERT_TRUE(t.wait_for_text("\u2502 Num Del Type From")) << dump(t);

    t.send(kDown);
    t.send(kDel);
    ASSERT_TRUE(t.wait_for_text("\u2502 2    *     1 Bob Smith @1")) << dump(t);
    // Enter closes the lister on the chosen message, and the viewer's panel shows the mark set in
    // the lister.
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Msg number: 2 of 5")) << dump(t);
    ASSERT_TRUE(t.wait_for_text("Status    :  Deleted")) << dump(t);

    t.send("\x1b");
    ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << dump(t);
    t.send("Y");
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    // Record indexes start at 0, so message 2 is index 1: the saved packet must be records 0, 2, 3
    // and 4, byte for byte.
    Bytes expected = builder.record_bytes(0);
    for (std::size_t i = 2; i < 5; ++i) {
        const Bytes record = builder.record_bytes(i);
        expected.insert(expected.end(), record.begin(), record.end());
    }
    EXPECT_EQ(read_bytes(packet().string()), expected);
}

// Output from elsewhere spoils the terminal's screen; Ctrl-L draws it whole
// again from what the program holds.
TEST_F(NetloupeCommands, CtrlLRedrawsASpoiltTerminal) {
    // These bytes go to the emulator alone; the program never sees them and still holds its own
    // cells unchanged.
    t.emulate("\x1b[2J\x1b[5;1HSOMETHING ELSE WROTE HERE");
    // Without this check, the wait after Ctrl-L could be met by the old screen.
    ASSERT_EQ(t.screen_text().find("Msg number: 1 of 5"), std::string::npos);
    t.send("\x0c");
    ASSERT_TRUE(t.wait_for_text("Msg number: 1 of 5")) << dump(t);
    EXPECT_TRUE(t.wait_until([&] { return t.screen_text().find("SOMETHING ELSE") == std::string::npos; })) << dump(t);
    EXPECT_TRUE(t.wait_for_text("Press ? for help... (C:\\WORK\\CMDS.PKT)")) << dump(t);
    leave();
}

}  // namespace
