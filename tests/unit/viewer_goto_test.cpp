// Goto: the number box, every kind of input, and numbers read as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "support/viewer_command_test.h"
#include "viewer/decimal_number.h"
#include "viewer/goto_message.h"

namespace {

namespace key = screen::key;

// Text with no number at its start reads as 0, which is a value; nullopt is kept for numbers
// outside the signed 32-bit range.
TEST(DecimalNumber, ReadsAsAtolWithoutWrapping) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"", 0},
        {"12", 12},
        {"0012", 12},
        {"  \t12", 12},
        {"+7", 7},
        {"-7", -7},
        {"12abc", 12},
        {"abc", 0},
        {"-", 0},
        {" 1 2", 1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4294967308", std::nullopt},   // 12 once cut to 32 bits
        {"99999999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(viewer::read_decimal_number(c.text), c.value) << '"' << c.text << '"';
}

class Goto : public ViewerCommandTest {};

// From message 5 of 10: what each input leaves as the current index.
TEST_F(Goto, EveryInputGivesANumberInRangeOrLeavesTheMessage) {
    // The index counts from 0 and the typed number from 1, so "10" leaves 9. In these cases 4
    // means the input was refused and the current message kept.
    struct Case {
        const char* name;
        std::vector<int> keys;   // typed before Enter
        std::uint32_t index;
    };
    auto typed = [](const std::string& s) { return std::vector<int>(s.begin(), s.end()); };
    // 65537 cut to 16 bits, or 2^32 + 1 cut to 32, would be 1 and show up here as index 0 instead
    // of 4.
    const Case cases[] = {
        {"first", typed("1"), 0},
        {"the count", typed("10"), 9},
        {"count + 1", typed("11"), 4},
        {"65537", typed("65537"), 4},
        {"zero", typed("0"), 4},
        {"negative", typed("-3"), 4},
        {"empty", {}, 4},
        {"not a number", typed("abc"), 4},
        {"digits then letters", typed("7x"), 6},
        {"leading blank", typed(" 8"), 7},
        {"2^32 + 1 does not wrap to 1", typed("4294967297"), 4},
        {"2^31", typed("2147483648"), 4},
        {"Esc after typing", {'3', key::esc}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k : c.keys) keyboard->add_key(k);
        // Esc ends the box by itself, so Enter is added only to the other cases. empty() is tested
        // first because back() needs an element.
        if (c.keys.empty() || c.keys.back() != key::esc) press({key::enter});
        EXPECT_EQ(viewer::goto_message(4, 10), c.index);
        // The cases share one keyboard, so a key left unread would be typed into the next box.
        EXPECT_EQ(keyboard->keys_left(), 0u);
    }
}

TEST_F(Goto, AsksInARedBoxAndPutsTheScreenBack) {
    console->fill_pattern();
    const std::string before = console->text();
    std::vector<std::string> box;
    // The box is copied while the first key is awaited, since the screen is back to its old text
    // once goto_message returns.
    at_first_key([&] {
        box = {chars(23, 11, 33), chars(23, 12, 33), chars(23, 13, 33)};
        EXPECT_EQ(console->attr_at(23, 11), 0x4F);
        EXPECT_EQ(console->attr_at(24, 12), 0x4F);
        // The box starts at column 23; one border cell and the 21 characters of the prompt put the
        // field at 23 + 1 + 21 = 45.
        EXPECT_EQ(console->attr_at(45, 12), 0x70);   // the field
        int column = 0, cursor_row = 0;
        console->get_cursor_position(column, cursor_row);
        EXPECT_EQ(column, 45);
        EXPECT_EQ(cursor_row, 12);
    });
    type("3\r");
    EXPECT_EQ(viewer::goto_message(0, 5), 2u);

    // Stops the test if the callback never ran, before box[0] would index an empty vector.
    ASSERT_EQ(box.size(), 3u);
    EXPECT_EQ(box[0], "\xDA" + std::string(31, '\xC4') + "\xBF");
    EXPECT_EQ(box[1], "\xB3" "Goto message number: " + std::string(10, '\xB0') + "\xB3");
    EXPECT_EQ(box[2], "\xC0" + std::string(31, '\xC4') + "\xD9");
    EXPECT_EQ(console->text(), before);
    EXPECT_EQ(screen::writer.attribute, 0x07);
}

}  // namespace
