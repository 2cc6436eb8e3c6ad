// Marks: set by Space, by the mark menu (all, none, the inverse, a list of
// numbers, the find's matches) in the viewer and the lister; shown in the
// panel, the lister's flag cell and the status line; and Del and X acting on
// every marked message.
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "support/viewer_command_test.h"
#include "viewer/mark_menu.h"
#include "viewer/message_lister.h"
#include "viewer/message_marks.h"
#include "viewer/viewer.h"

namespace {

namespace key = screen::key;
constexpr int kMessages = 12;

TestMessage numbered(int n) {
    TestMessage m;
    m.title = "Message " + std::to_string(n);
    m.from_name = "Sender " + std::to_string(n);
    m.text = "M" + std::to_string(n) + (n % 3 == 0 ? " holds a needle\r\n" : " holds hay\r\n");
    return m;
}

std::vector<std::uint32_t> marked(const viewer::MessageMarks& marks) { return marks.marked_messages(); }

// Lists of numbers as --delete reads them, marked in a packet of 12: the
// first and the last message of every range, and nothing past it.
TEST(MarkList, MarksExactlyTheMessagesTheListNames) {
    const struct {
        const char* list;
        std::vector<std::uint32_t> indexes;   // from 0
        std::string told;
    } cases[] = {
        {"7-9", {6, 7, 8}, ""},
        {"2,5,10-12", {1, 4, 9, 10, 11}, ""},
        {"1", {0}, ""},
        {"12", {11}, ""},
        {"1-12", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ""},
        {"3-3,3", {2}, ""},
        {"13", {}, "No message 13 (the packet holds 12)"},
        {"2,11-13", {}, "No message 13 (the packet holds 12)"},
        {"0", {}, "Not message numbers such as 7-9 or 2,5,10-12"},
        {"9-7", {}, "Not message numbers such as 7-9 or 2,5,10-12"},
        {"2,,3", {}, "Not message numbers such as 7-9 or 2,5,10-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        viewer::MessageMarks marks(kMessages);
        EXPECT_EQ(viewer::mark_message_list(c.list, marks), c.told);
        EXPECT_EQ(marked(marks), c.indexes);
        EXPECT_EQ(marks.count(), c.indexes.size());
    }
}

TEST(MarkList, AllNoneAndInverseKeepTheCount) {
    viewer::MessageMarks marks(5);
    marks.toggle(1);
    marks.toggle(3);
    marks.invert();
    EXPECT_EQ(marked(marks), (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_EQ(marks.count(), 3u);
    marks.mark_all();
    EXPECT_EQ(marks.count(), 5u);
    marks.clear();
    EXPECT_FALSE(marks.any());
    marks.invert();
    EXPECT_EQ(marks.count(), 5u);
}

class Marks : public ViewerCommandTest {
protected:
    void SetUp() override {
        ViewerCommandTest::SetUp();
        PacketBuilder builder;
        for (int n = 1; n <= kMessages; ++n) builder.add(numbered(n));
        open_packet(builder);
        for (int n = 1; n <= kMessages; ++n) extracts.push_back(viewer_extract(n));
    }
    std::string viewer_extract(int n) const {
        return "Title     : Message " + std::to_string(n) + "\r\n\r\nTo        : RECIPIENT @2 DIRECTmail\r\n" +
               "From      : Sender " + std::to_string(n) + " @1 DIRECTmail\r\n" + numbered(n).text;
    }
    // Runs the viewer on the keys, then Esc.
    void run(const std::vector<int>& keys) {
        for (int k : keys) keyboard->add_key(k);
        keyboard->add_key(key::esc);
        viewer::view_messages(packet, context);
        EXPECT_EQ(keyboard->keys_left(), 0u);
    }
    static std::vector<int> typed(const std::string& text) { return {text.begin(), text.end()}; }
    static std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    // The mark menu's item `n` (All, None, Invert, Numbers..., Find matches...).
    static std::vector<int> menu(int n) {
        std::vector<int> keys{'M'};
        for (int i = 0; i < n; ++i) keys.push_back(key::down);
        keys.push_back(key::enter);
        return keys;
    }
    int shown_message() const { return std::stoi(row(0).substr(std::string("Msg number: ").size())); }
    std::vector<int> deleted() const {
        std::vector<int> numbers;
        for (std::size_t i = 0; i < packet.index.size(); ++i)
            if (packet.index[i].deleted) numbers.push_back(static_cast<int>(i) + 1);
        return numbers;
    }
    // The screen's rows when a key is awaited with `keys_left` keys left.
    void watch(std::size_t keys_left, std::vector<std::string>& seen) {
        keyboard->before_key = [this, keys_left, &seen] {
            if (keyboard->keys_left() != keys_left || !seen.empty()) return;
            for (int r = 0; r < console->rows(); ++r) seen.push_back(chars(0, r, console->columns()));
        };
    }
    static bool shows(const std::vector<std::string>& screen, const std::string& text) {
        for (const std::string& line : screen)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> extracts;
};

TEST_F(Marks, SpaceMarksAndMovesOnThePanelAndStatusLineSayIt) {
    std::vector<std::string> seen;
    watch(2, seen);   // back on message 1, before Space and Esc
    run({' ', ' ', key::left, key::left, ' '});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].substr(0, 14), "Msg number: 1 ");
    EXPECT_EQ(seen[5].substr(0, seen[5].find_last_not_of(' ') + 1), "Status    :  Marked");
    EXPECT_EQ(seen[24].rfind("2 marked Press ? for help... (PACKET.PKT)", 0), 0u) << seen[24];
    // The last Space unmarked message 1 and went on to 2, still marked.
    EXPECT_EQ(shown_message(), 2);
    EXPECT_EQ(row(5), "Status    :  Marked");
    EXPECT_EQ(row(24).rfind("1 marked Press ? for help", 0), 0u) << row(24);
    EXPECT_FALSE(packet.changed);
}

TEST_F(Marks, MarkedComesAfterTheOtherStatusWordsAndSpaceOnTheLastStays) {
    run({key::end, key::del, ' '});
    EXPECT_EQ(shown_message(), kMessages);
    EXPECT_EQ(row(5), "Status    :  Deleted   Marked");
}

TEST_F(Marks, WithoutMarksTheStatusLineIsAsAlways) {
    run({' ', key::left, ' '});
    EXPECT_EQ(row(24).rfind(" Press ? for help... (PACKET.PKT)", 0), 0u) << row(24);
    EXPECT_EQ(row(5).rfind("Status", 0), std::string::npos);
}

TEST_F(Marks, DelAsksOnceAndOnlyYDeletes) {
    std::vector<std::string> seen;   // outlives every run the watch is set for
    for (const int answer : std::vector<int>{'n', 'N', key::esc, key::enter}) {
        SCOPED_TRACE(answer);
        seen.clear();
        watch(2, seen);   // the question, before its answer and Esc
        run(join({menu(3), typed("2,5\r"), {key::del, answer}}));
        EXPECT_TRUE(shows(seen, "Delete the 2 marked messages? [y/N]"));
        EXPECT_EQ(deleted(), std::vector<int>{});
        EXPECT_FALSE(packet.changed);
    }
    run(join({menu(3), typed("2,5\r"), {key::del, 'x', 'y'}}));   // x is no answer
    EXPECT_EQ(deleted(), (std::vector<int>{2, 5}));
    EXPECT_TRUE(packet.changed);
    // The marks are gone: Del flips the message shown again.
    EXPECT_EQ(row(24).rfind(" Press ?", 0), 0u) << row(24);
}

TEST_F(Marks, MenuMarksAllNoneAndTheInverse) {
    run(join({menu(0), {key::del, 'y'}}));
    EXPECT_EQ(deleted().size(), static_cast<std::size_t>(kMessages));

    for (auto& entry : packet.index) entry.deleted = 0;
    // 1 marked, inverted: every other message; none: Del flips the one shown.
    run(join({{' '}, menu(2), {key::del, 'y'}}));
    EXPECT_EQ(deleted(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    for (auto& entry : packet.index) entry.deleted = 0;
    run(join({{' '}, menu(1), {key::del}}));
    EXPECT_EQ(deleted(), std::vector<int>{2});
}

TEST_F(Marks, BadListsAreToldAndMarkNothing) {
    run(join({menu(3), typed("11-13\r")}));
    EXPECT_EQ(row(24).rfind("No message 13 (the packet holds 12)", 0), 0u) << row(24);
    run(join({menu(3), typed("11-13\r"), {key::del}}));
    EXPECT_EQ(deleted(), std::vector<int>{1});   // no marks: Del flipped message 1
}

TEST_F(Marks, FindMatchesMarksEveryMessageWhoseTextMatches) {
    run(join({menu(4), typed("NEEDLE"), {key::enter}}));   // capital: case counts, no match
    EXPECT_EQ(row(24).rfind("Not found!", 0), 0u) << row(24);
    run(join({menu(4), {key::ctrl_y}, typed("needle\r"), {key::del, 'y'}}));
    EXPECT_EQ(deleted(), (std::vector<int>{3, 6, 9, 12}));
    EXPECT_EQ(context.find.pattern, "needle");   // the find's own pattern, for / n N
    // The last find's pattern is offered again: Enter takes it.
    for (auto& entry : packet.index) entry.deleted = 0;
    run(join({menu(4), {key::enter}, {'X'}, typed("found.txt\r")}));
    EXPECT_EQ(read_text(dir.file("FOUND.TXT")), extracts[2] + extracts[5] + extracts[8] + extracts[11]);
}

TEST_F(Marks, XWritesEveryMarkedMessageInOrderIntoOneFile) {
    run(join({{key::end, ' ', key::home, ' '}, menu(3), typed("5\r"), {'x'}, typed("out.txt\r")}));
    const std::string once = extracts[0] + extracts[4] + extracts[11];
    EXPECT_EQ(read_text(dir.file("OUT.TXT")), once);
    // Its overwrite/append question: A appends all of them again.
    run(join({menu(3), typed("5,12,1\r"), {'X'}, typed("out.txt\r"), {'a'}}));
    EXPECT_EQ(read_text(dir.file("OUT.TXT")), once + once);
    run(join({menu(3), typed("2\r"), {'X'}, typed("out.txt\r"), {'o'}}));
    EXPECT_EQ(read_text(dir.file("OUT.TXT")), extracts[1]);
    // Without marks X writes the message shown.
    run(join({{key::right}, {'X'}, typed("one.txt\r")}));
    EXPECT_EQ(read_text(dir.file("ONE.TXT")), extracts[1]);
}

TEST_F(Marks, ListerShowsPlusAndActsOnTheMarks) {
    // Space on rows 1 and 2 (the bar moves on), then the picture; Del with
    // the marks asks, Y deletes both, then the picture again; Space marks
    // the deleted message 1, which keeps its "*".
    std::vector<std::string> marked_rows, deleted_rows, both_rows;
    keyboard->before_key = [&, step = 0]() mutable {
        const std::size_t left = keyboard->keys_left();
        auto take = [&](std::vector<std::string>& seen) {
            if (!seen.empty()) return;
            for (int r = 0; r < console->rows(); ++r) seen.push_back(chars(0, r, console->columns()));
        };
        if (left == 8) take(marked_rows);
        if (left == 5) take(deleted_rows);
        if (left == 2) take(both_rows);
        ++step;
    };
    run({'L', ' ', ' ', key::del, 'y', key::home, ' ', key::up, key::esc});
    ASSERT_FALSE(marked_rows.empty());
    EXPECT_EQ(marked_rows[2].substr(1, 8), " 1    + ");
    EXPECT_EQ(marked_rows[3].substr(1, 8), " 2    + ");
    EXPECT_EQ(marked_rows[4].substr(1, 8), " 3      ");
    EXPECT_EQ(marked_rows[24].rfind("2 marked Choose a message.", 0), 0u) << marked_rows[24];
    ASSERT_FALSE(deleted_rows.empty());
    EXPECT_EQ(deleted_rows[2].substr(1, 8), " 1    * ");
    EXPECT_EQ(deleted_rows[3].substr(1, 8), " 2    * ");
    EXPECT_EQ(deleted_rows[24].rfind("Choose a message.", 0), 0u) << deleted_rows[24];
    ASSERT_FALSE(both_rows.empty());
    EXPECT_EQ(both_rows[2].substr(1, 8), " 1    * ");
    EXPECT_EQ(both_rows[24].rfind("1 marked Choose a message.", 0), 0u) << both_rows[24];
    EXPECT_EQ(deleted(), (std::vector<int>{1, 2}));
}

TEST_F(Marks, ListerMarkMenuAndExtract) {
    run(join({{'L'}, menu(3), typed("4-5\r"), {'x'}, typed("lister.txt\r"), {key::esc}}));
    EXPECT_EQ(read_text(dir.file("LISTER.TXT")), extracts[3] + extracts[4]);
    // Without marks Del in the lister flips the row under the bar, as always.
    viewer::MessageMarks none(kMessages);
    std::uint32_t current = 0;
    keyboard->add_keys({key::down, key::del, key::esc});
    viewer::message_lister(packet, context, current, &none);
    EXPECT_EQ(deleted(), std::vector<int>{2});
}

}  // namespace
