// The viewer's command keys: goto, search, the lister, extract and Ctrl-L,
// each run from the viewer's key loop on a packet of numbered messages.
#include <filesystem>
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "support/viewer_command_test.h"
#include "viewer/viewer.h"

namespace {

namespace key = screen::key;
// Holds while the message shown has no status words. Once one is marked deleted, row 5 carries its
// Status line.
constexpr int kAreaRow = 6;   // panel rows 0-4 and the rule above the text

// Each line names its message and its own number, so the first text row tells both which message
// is shown and how far it is scrolled. Message 4 alone is not from a "Sender", which lets a search
// for "SMITH" match inside "Goldsmith" and nowhere else.
TestMessage numbered(int n) {
    TestMessage m;
    m.title = "Message " + std::to_string(n);
    m.from_name = n == 4 ? "Goldsmith" : "Sender " + std::to_string(n);
    m.text.clear();
    // Thirty lines are more than the screen has rows, so Down has something to scroll.
    for (int line = 1; line <= 30; ++line) m.text += "M" + std::to_string(n) + " line " + std::to_string(line) + "\r\n";
    return m;
}

class ViewerCommands : public ViewerCommandTest {
protected:
    void SetUp() override {
        ViewerCommandTest::SetUp();
        PacketBuilder builder;
        for (int n = 1; n <= 6; ++n) builder.add(numbered(n));
        open_packet(builder);
    }
    // Runs the viewer on the keys, then Esc.
    void run(const std::vector<int>& keys) {
        // The whole script is queued before the viewer starts, and each call starts on message 1
        // again, so cases can run one after another in a loop.
        for (int k : keys) keyboard->add_key(k);
        keyboard->add_key(key::esc);
        viewer::view_messages(packet, context);
        // A key left over means the viewer ended before the final Esc.
        EXPECT_EQ(keyboard->keys_left(), 0u);
    }
    // One key per character, with "\r" standing for Enter. Plain ASCII only: where char is signed,
    // a higher byte would turn into a negative key code.
    static std::vector<int> typed(const std::string& text) { return {text.begin(), text.end()}; }
    // Chains key lists in order: {'G'} and typed("5\r") give 'G', '5', '\r'.
    static std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    // stoi stops at the first character that is not a digit, so whatever follows the number on the
    // row does not matter. A row without a number throws and fails the test.
    int shown_message() const { return std::stoi(row(0).substr(std::string("Msg number: ").size())); }
    std::string first_text_row() const { return row(kAreaRow); }
};

TEST_F(ViewerCommands, GotoShowsTheMessageOrRedrawsTheOneShown) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        int message;
        std::string first_row;
    };
    const Case cases[] = {
        {"G and a number", join({{'G'}, typed("5\r")}), 5, "M5 line 1"},
        {"g too", join({{'g'}, typed("6\r")}), 6, "M6 line 1"},
        {"a number out of range redraws from the first line", join({{key::down, 'g'}, typed("7\r")}), 1, "M1 line 1"},
        {"Esc redraws too", {key::down, 'G', key::esc}, 1, "M1 line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.keys);
        EXPECT_EQ(shown_message(), c.message);
        EXPECT_EQ(first_text_row(), c.first_row);
    }
}

TEST_F(ViewerCommands, SearchShowsTheMatchOrSaysNotFound) {
    // From-name is the second field: Down in the menu.
    const std::vector<int> from_name = {key::down, key::enter};
    struct Case {
        const char* name;
        std::vector<int> keys;
        int message;
        std::string first_row;   // "M1 line 2": no redraw, still scrolled
        const char* status;
    };
    // S begins with message 1, so "sender 1" matches it. The small s begins with message 2, so the
    // same text is not found and the scrolled view stays.
    const Case cases[] = {
        {"S finds", join({{key::down, 'S'}, from_name, typed("sender 3\r")}), 3, "M3 line 1", " Press ? for help..."},
        {"S finds the message shown", join({{key::down, 'S'}, from_name, typed("sender 1\r")}), 1, "M1 line 1",
         " Press ? for help..."},
        {"s starts after it", join({{key::down, 's'}, from_name, typed("SMITH\r")}), 4, "M4 line 1",
         " Press ? for help..."},
        {"s does not find the message shown", join({{key::down, 's'}, from_name, typed("sender 1\r")}), 1,
         "M1 line 2", "Not found!"},
        {"Esc in the menu", {key::down, 'S', key::esc}, 1, "M1 line 2", " Press ? for help..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search fields belong to the fixture and outlast a run, so each case clears what the
        // one before typed.
        search = {};
        run(c.keys);
        EXPECT_EQ(shown_message(), c.message);
        EXPECT_EQ(first_text_row(), c.first_row);
        EXPECT_EQ(row(24).rfind(c.status, 0), 0u) << row(24);
    }
}

// The search reads records of its own: after one that found nothing, the
// message shown is what an extract writes.
TEST_F(ViewerCommands, SearchLeavesTheMessageShownAsItWas) {
    // Right moves to message 2, and the failed search reads on from there. An extract of message 3
    // or later would show that it had replaced the record on screen.
    run(join({{key::right, 's', key::down, key::enter}, typed("nobody\r"), {'x'}, typed("out.txt\r")}));
    EXPECT_EQ(shown_message(), 2);
    const std::string file = read_text(dir.file("OUT.TXT"));
    EXPECT_EQ(file.rfind("Title     : Message 2\r\n\r\nTo        : RECIPIENT @2 DIRECTmail\r\n"
                         "From      : Sender 2 @1 DIRECTmail\r\nM2 line 1\r\n", 0),
              0u)
        << file;
}

TEST_F(ViewerCommands, ListerPicksAMessageAndItsMarksShowInThePanel) {
    // The lister opens on message 2, two Downs reach 4, Del marks it and Enter shows it.
    run({key::right, 'L', key::down, key::down, key::del, key::enter});
    EXPECT_EQ(shown_message(), 4);
    EXPECT_EQ(row(5), "Status    :  Deleted");
    EXPECT_TRUE(packet.changed);
    // The index counts from 0, so entry 3 is message 4.
    EXPECT_EQ(packet.index[3].deleted, 1);

    run({key::end, 'l', key::home, key::esc});   // Esc: the message shown before, drawn again
    EXPECT_EQ(shown_message(), 6);
    EXPECT_EQ(row(1), "Title     : Message 6");
}

TEST_F(ViewerCommands, ExtractRedrawsOnlyWhenAFileWasWritten) {
    run(join({{key::down, 'X'}, typed("one.txt\r")}));
    EXPECT_EQ(first_text_row(), "M1 line 1");   // redrawn
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "ONE.TXT"));

    run({key::down, 'x', key::enter});   // no name
    EXPECT_EQ(first_text_row(), "M1 line 2");
    // ONE.TXT exists from the first run, so the name is followed by the question about the file. Q
    // writes nothing, and the scrolled view stays.
    run(join({{key::down, 'x'}, typed("one.txt\r"), {'q'}}));
    EXPECT_EQ(first_text_row(), "M1 line 2");
}

TEST_F(ViewerCommands, CtrlLRepaintsTheTerminalAndChangesNothing) {
    std::string before;
    keyboard->before_key = [&] {
        // Two keys left are Ctrl-L and the closing Esc, so Down has already scrolled the text in
        // this picture.
        if (keyboard->keys_left() == 2) before = console->text();   // Ctrl-L is awaited
    };
    run({key::down, key::ctrl_l});
    EXPECT_EQ(keyboard->repaint_requests, 1);
    EXPECT_EQ(console->text(), before);
    EXPECT_EQ(first_text_row(), "M1 line 2");
}

TEST_F(ViewerCommands, HelpNamesEveryCommandKey) {
    std::vector<std::string> box;
    keyboard->before_key = [&] {
        // Only '?' has been read at this point, so the box is open. The 'x' that follows closes it
        // and does not start an extract.
        if (keyboard->keys_left() == 2)
            for (int r = 5; r <= 19; ++r) box.push_back(chars(11, r, 58));
    };
    run({'?', 'x'});
    // Stops before box[14] is read. Fifteen rows also show that the picture was taken exactly
    // once.
    ASSERT_EQ(box.size(), 15u);
    // The match is case-sensitive and at the start of a box line, so S and s each need a line of
    // their own. The blanks after a key keep it from matching the first letter of a word.
    for (const char* command : {"G    ", "L    ", "S    ", "s    ", "X    ", "Esc  ", "Ctrl-L "}) {
        bool named = false;
        for (const std::string& line : box) named = named || line.rfind(command, 0) == 0;
        EXPECT_TRUE(named) << command;
    }
    std::string last = box[14];
    while (!last.empty() && last.back() == ' ') last.pop_back();
    EXPECT_EQ(last.substr(last.size() - 13), "(Press a key)");
}

}  // namespace
