// The viewer's find keys driven by key scripts: `/` with its box, `n` and `N`
// across message boundaries, the match scrolled into view and reversed, and
// what stays as it was when nothing is found.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "packet/open_packet.h"
#include "platform/files/files.h"
#include "screen/keyboard.h"
#include "support/packet_builder.h"
#include "support/screen_test.h"
#include "support/temp_dir.h"
#include "support/viewer_command_test.h"
#include "support/viewer_context.h"
#include "viewer/viewer.h"

namespace {

namespace key = screen::key;
constexpr int kBufferLines = 100;
// With a To line and no status words: the text area on rows 6-23 (18 rows).
constexpr int kAreaRow = 6;
constexpr int kVisible = 18;
constexpr int kStatusRow = 24;
constexpr std::uint8_t kNormal = 0x07;

std::string numbered(int message, int line) { return "M" + std::to_string(message) + " line " + std::to_string(line); }

// Message m has `lines` numbered lines, with `special` put in place of some.
TestMessage message_with(int message, int lines, const std::vector<std::pair<int, std::string>>& special = {}) {
    TestMessage m;
    m.title = "Message " + std::to_string(message);
    m.text.clear();
    for (int line = 1; line <= lines; ++line) {
        std::string text = numbered(message, line);
        for (const auto& [at, replacement] : special)
            if (at == line) text = replacement;
        m.text += text + "\r\n";
    }
    return m;
}

class Find : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        keyboard = use_console(std::make_unique<WatchedConsole>(80, 25));

        PacketBuilder builder;
        builder.add(message_with(1, 30));
        builder.add(message_with(2, 30, {{5, "find the needle here"}}));
        builder.add(message_with(3, 60, {{40, "another Needle"}, {58, "needle near the end"}}));
        // Coloured inside the word, then a cursor-placed picture that the
        // renderer alone lays out.
        TestMessage coloured;
        coloured.text = "first line\r\nne\x03" "2ed\x1b[1;31mle coloured\r\n";
        builder.add(coloured);
        TestMessage picture;
        picture.text = "\x1b[3;1Hthird row\x1b[1;1Hneedle placed first";
        builder.add(picture);
        builder.add(message_with(6, 10));
        open_packet(builder);
    }
    void TearDown() override {
        open.file.close();
        ScreenTest::TearDown();
    }

    void open_packet(const PacketBuilder& builder) {
        open.file.close();
        const std::string path = dir.file("TEST.PKT");
        write_bytes(path, builder.bytes());
        ASSERT_TRUE(open.file.open(path, platform::File::Mode::read));
        open.index.clear();
        for (const auto& record : builder.records()) open.index.push_back({record.record_start, record.text_start, 0});
        open.length = static_cast<std::int64_t>(builder.bytes().size());
        open.name = "TEST.PKT";
    }

    // The keys of a find: `/`, the pattern, Enter.
    static std::vector<int> slash(const std::string& pattern) {
        std::vector<int> keys{'/'};
        for (char c : pattern) keys.push_back(static_cast<unsigned char>(c));
        keys.push_back(key::enter);
        return keys;
    }
    static std::vector<int> operator_plus(std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Runs the viewer on the keys, then Esc, which must end it.
    void run(const std::vector<int>& keys) {
        for (int k : keys) keyboard->add_key(k);
        keyboard->add_key(key::esc);
        viewer::view_messages(open, viewing.context);
        EXPECT_EQ(keyboard->keys_left(), 0u);
    }

    std::string row(int r) const { return console->picture()[static_cast<std::size_t>(r)]; }
    int shown_message() const { return std::stoi(row(0).substr(std::string("Msg number: ").size())); }
    std::string status() const { return row(kStatusRow).substr(0, 60); }

    // Where the text area shows reversed cells: "row:first-last", or "" for
    // none. The texts here are all on black, so a background colour means
    // reverse video.
    std::string reversed_cells() const {
        std::string out;
        for (int r = kAreaRow; r < kAreaRow + kVisible; ++r) {
            int first = -1, last = -1;
            for (int c = 0; c < 80; ++c)
                if ((console->attr_at(c, r) & 0x70) != 0) {
                    if (first < 0) first = c;
                    last = c;
                }
            if (first >= 0) out += std::to_string(r) + ":" + std::to_string(first) + "-" + std::to_string(last);
        }
        return out;
    }

    TempDir dir;
    packet::OpenPacket open;
    TestViewerContext viewing{kBufferLines};
    WatchedConsole* keyboard = nullptr;
};

TEST_F(Find, SlashOpensTheLaterMessageWithTheMatchAtTheTopReversed) {
    run(slash("needle"));
    EXPECT_EQ(shown_message(), 2);
    EXPECT_EQ(row(kAreaRow), "find the needle here");   // line 5 at the top of the area
    EXPECT_EQ(row(kAreaRow + 1), numbered(2, 6));
    EXPECT_EQ(reversed_cells(), "6:9-14");
    EXPECT_EQ(console->attr_at(8, kAreaRow), kNormal);
    EXPECT_EQ(viewing.find.pattern, "needle");
    EXPECT_EQ(status().rfind(" Press ? for help", 0), 0u) << status();
}

TEST_F(Find, NextAndPreviousAcrossMessages) {
    // Each step: the key, the message shown, the area's first row, the reversed cells.
    struct Step {
        std::vector<int> keys;
        int message;
        std::string top_row;
        std::string reversed;
    };
    const std::vector<Step> steps = {
        {slash("needle"), 2, "find the needle here", "6:9-14"},
        {{'n'}, 3, "another Needle", "6:8-13"},
        // Near the end: the last page, not past it; the match further down.
        {{'n'}, 3, numbered(3, 43), "21:0-5"},
        {{'n'}, 4, "first line", "7:0-5"},          // "ne" colour "ed" ANSI "le"
        {{'n'}, 5, "needle placed first", "6:0-5"},  // laid out by rendering
        {{'N'}, 4, "first line", "7:0-5"},
        {{'N'}, 3, numbered(3, 43), "21:0-5"},
        {{'N'}, 3, "another Needle", "6:8-13"},
        {{'N'}, 2, "find the needle here", "6:9-14"},
    };
    std::vector<int> keys;
    for (const Step& s : steps) keys.insert(keys.end(), s.keys.begin(), s.keys.end());
    // The keys left when the viewer waits after each step (the last Esc too).
    std::vector<std::size_t> after_step;
    std::size_t left = keys.size() + 1;
    for (const Step& s : steps) after_step.push_back(left -= s.keys.size());
    std::vector<std::string> seen;
    keyboard->before_key = [&] {
        if (seen.size() < after_step.size() && keyboard->keys_left() == after_step[seen.size()])
            seen.push_back(std::to_string(shown_message()) + "|" + row(kAreaRow) + "|" + reversed_cells());
    };
    run(keys);
    keyboard->before_key = nullptr;
    ASSERT_EQ(seen.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const std::string expected = std::to_string(s.message) + "|" + s.top_row + "|" + s.reversed;
        EXPECT_EQ(seen[i], expected) << "step " << i;
    }
}

TEST_F(Find, NotFoundAtEitherEndChangesNothing) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        int message;
        std::string reversed;
    };
    const Case cases[] = {
        {"forward past the last message", operator_plus(slash("placed"), {'n'}), 5, "6:7-12"},
        {"backward before the first match", operator_plus(slash("find the"), {'N'}), 2, "6:0-7"},
        {"nothing anywhere", slash("zebra"), 1, ""},
    };
    for (const Case& c : cases) {
        viewing.find.pattern.clear();
        run(c.keys);
        EXPECT_EQ(status().substr(0, 10), "Not found!") << c.name;
        EXPECT_EQ(shown_message(), c.message) << c.name;
        EXPECT_EQ(reversed_cells(), c.reversed) << c.name << ": the last match stays shown";
    }
}

TEST_F(Find, StartsAfterTheFirstLineShown) {
    // Line 1 of message 1 is at the top: the find starts on line 2, so the
    // first "line 1$" is message 2's.
    run(slash("line 1$"));
    EXPECT_EQ(shown_message(), 2);
    EXPECT_EQ(row(kAreaRow), numbered(2, 1));
    // Scrolled down, the find starts below the top line shown: not at line
    // 10, but at line 12 (11 is the top line).
    std::vector<int> keys(10, key::down);
    keys = operator_plus(keys, {'/', key::ctrl_y});
    for (char c : std::string("line 1")) keys.push_back(c);
    keys.push_back(key::enter);
    run(keys);
    EXPECT_EQ(shown_message(), 1);
    EXPECT_EQ(row(kAreaRow), numbered(1, 12));
}

TEST_F(Find, EscOrAnEmptyFieldDoesNothing) {
    viewing.find.pattern = "needle";
    for (const std::vector<int>& keys : {std::vector<int>{key::down, '/', key::esc},
                                         std::vector<int>{key::down, '/', key::ctrl_y, key::enter}}) {
        run(keys);
        EXPECT_EQ(shown_message(), 1);
        EXPECT_EQ(row(kAreaRow), numbered(1, 2)) << "no redraw";
        EXPECT_EQ(status().rfind(" Press ? for help", 0), 0u) << status();
    }
    EXPECT_EQ(viewing.find.pattern, "needle") << "the pattern from before the box is kept";
    // n still finds it.
    run({'n'});
    EXPECT_EQ(shown_message(), 2);
}

// A pattern refused, then the box left with Esc or an emptied field: the one
// remembered before it stays.
TEST_F(Find, ARefusedPatternLeftUnfinishedIsNotRemembered) {
    for (const std::vector<int>& leave : {std::vector<int>{key::esc}, std::vector<int>{key::ctrl_y, key::enter}}) {
        viewing.find.pattern = "needle";
        run(operator_plus(operator_plus({'/'}, {key::ctrl_y, '(', 'x', key::enter}), leave));
        EXPECT_EQ(viewing.find.pattern, "needle");
        EXPECT_EQ(shown_message(), 1);
    }
}

TEST_F(Find, BoxOffersTheLastPatternAndShowsPcreErrors) {
    std::vector<std::string> boxes;
    keyboard->before_key = [&] {
        const std::string box_row = row(11);
        if (box_row.find("Find text (regular expression):") != std::string::npos)
            boxes.push_back(row(11) + "\n" + row(12) + "\n" + row(13));
    };
    viewing.find.pattern = "old";
    // "(needle" is refused; End then ')' mends it (a character typed first
    // would replace the whole field).
    run(operator_plus(operator_plus({'/'}, {key::ctrl_y, '(', 'n', 'e', 'e', 'd', 'l', 'e', key::enter}),
                      {key::end, ')', key::enter}));
    keyboard->before_key = nullptr;
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_NE(boxes.front().find("old"), std::string::npos) << boxes.front();
    EXPECT_NE(boxes.back().find("Error at offset 7: missing closing parenthesis"), std::string::npos) << boxes.back();
    EXPECT_EQ(shown_message(), 2);
    EXPECT_EQ(viewing.find.pattern, "(needle)");
}

TEST_F(Find, SearchingShowsAtOnceAndTheReverseGoesWithTheNextScroll) {
    run(operator_plus(slash("needle"), {key::down}));
    ASSERT_FALSE(keyboard->status_at_present.empty());
    bool searching = false;
    for (const std::string& s : keyboard->status_at_present) searching |= s.rfind("Searching...", 0) == 0;
    EXPECT_TRUE(searching);
    EXPECT_EQ(row(kAreaRow), numbered(2, 6));
    EXPECT_EQ(reversed_cells(), "");
}

TEST_F(Find, RepeatWithoutAPatternDoesNothingAndABadOneSaysWhy) {
    run({'n', 'N'});
    EXPECT_EQ(shown_message(), 1);
    EXPECT_EQ(status().rfind(" Press ? for help", 0), 0u) << status();
    viewing.find.pattern = "a(";
    run({'n'});
    EXPECT_EQ(status().rfind("Error at offset 2: missing closing parenthesis", 0), 0u) << status();
}

TEST_F(Find, EscStopsALongFind) {
    PacketBuilder builder;
    TestMessage m;
    m.text = std::string(1000, 'x') + "\r\n";
    for (int i = 0; i < 3000; ++i) builder.add(m);   // 3 MB of text
    m.text = "zebra\r\n";
    builder.add(m);
    open_packet(builder);
    keyboard->keys_wait_during_work = true;   // the Esc typed ahead is seen during the find
    run(operator_plus(slash("zebra"), {key::esc}));
    EXPECT_EQ(status().substr(0, 13), "Find stopped.");
    EXPECT_EQ(shown_message(), 1);
    // Without Esc waiting the same find gets there; the Esc that ends the
    // viewer is typed only once it waits again.
    for (int k : slash("zebra")) keyboard->add_key(k);
    keyboard->before_key = [&] {
        if (keyboard->keys_left() == 0) keyboard->add_key(key::esc);
    };
    viewer::view_messages(open, viewing.context);
    keyboard->before_key = nullptr;
    EXPECT_EQ(shown_message(), 3001);
}

// One row of message 2 makes (a+)+Q backtrack far past PCRE2's limit. With
// Esc waiting the find stops inside that match, before the limit; without
// it, the find reports the limit.
TEST_F(Find, EscStopsAFindInsideOneBacktrackingMatch) {
    PacketBuilder builder;
    builder.add(message_with(1, 3));
    builder.add(message_with(2, 3, {{2, std::string(40, 'a') + " Q"}}));
    builder.add(message_with(3, 3));
    open_packet(builder);
    keyboard->keys_wait_during_work = true;   // the Esc typed ahead is seen during the find
    run(operator_plus(slash("(a+)+Q"), {key::esc}));
    EXPECT_EQ(status().substr(0, 13), "Find stopped.");
    EXPECT_EQ(shown_message(), 1);
    // The Esc that ends the viewer is typed only once it waits again.
    for (int k : slash("(a+)+Q")) keyboard->add_key(k);
    keyboard->before_key = [&] {
        if (keyboard->keys_left() == 0) keyboard->add_key(key::esc);
    };
    viewer::view_messages(open, viewing.context);
    keyboard->before_key = nullptr;
    EXPECT_EQ(status().rfind("Find failed: match limit exceeded", 0), 0u) << status();
    EXPECT_EQ(shown_message(), 1);
}

TEST_F(Find, HelpBoxNamesTheFindKey) {
    std::string line;
    keyboard->before_key = [&] {
        if (keyboard->keys_left() == 2) line = row(19);   // the box's 15th line, while it waits
    };
    run({'?', 'x'});
    keyboard->before_key = nullptr;
    EXPECT_NE(line.find("/ find"), std::string::npos) << line;
    EXPECT_NE(line.find("(Press a key)"), std::string::npos) << line;
}

}  // namespace
