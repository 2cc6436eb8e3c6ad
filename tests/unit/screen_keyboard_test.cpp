// Keys from the keyboard's byte stream, and the fixed-length field routines.
#include <cstring>
#include <string>

#include "screen/keyboard.h"
#include "screen/text_fields.h"
#include "support/screen_test.h"

namespace {

class KeyboardTest : public ScreenTest {};

TEST_F(KeyboardTest, ReadKeyGivesCharactersAndNegatedScanCodes) {
    struct {
        int typed;
        screen::KeyCode expected;
    } cases[] = {
        {13, 13}, {27, 27}, {'a', 'a'}, {200, 200}, {255, 255},
        {screen::key::up, -72}, {screen::key::del, -83}, {screen::key::ctrl_right, -116}, {-59, -59},
    };
    for (const auto& c : cases) console->add_key(c.typed);
    for (const auto& c : cases) EXPECT_EQ(screen::read_key(), c.expected) << c.typed;
    EXPECT_EQ(console->keys_left(), 0u);
}

TEST_F(KeyboardTest, ReadRawKeyGivesTheBytesOfAnExtendedKey) {
    console->add_key(screen::key::page_down);
    EXPECT_EQ(screen::read_raw_key(), 0);
    EXPECT_EQ(screen::read_raw_key(), 81);
}

TEST(TextFields, TrimRightRemovesTrailingBlanksOnly) {
    struct {
        const char* text;
        const char* expected;
    } cases[] = {{"abc  ", "abc"}, {"  abc", "  abc"}, {"    ", ""}, {"", ""}, {"a b\t", "a b\t"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        char buffer[16];
        std::strcpy(buffer, c.text);
        EXPECT_EQ(screen::trim_right(buffer), buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(TextFields, CopyFieldTurnsAFixedFieldIntoAString) {
    struct {
        std::string field;
        std::uint16_t n;
        const char* expected;
    } cases[] = {
        {"FILE.TXT    ", 12, "FILE.TXT"},
        {"FILE.TXTABCD", 12, "FILE.TXTABCD"},       // full field: terminated after n
        {"FILE.TXTABCDEFG", 12, "FILE.TXTABCD"},    // more bytes than the field
        {std::string("NAME\0  junk", 11), 11, "NAME"},  // a NUL ends the field early
        {std::string("AB  \0xyz", 8), 8, "AB"},
        {"            ", 12, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.field) << " in a field of " << c.n);
        char destination[32];
        std::memset(destination, 'X', sizeof destination);
        EXPECT_EQ(screen::copy_field(c.field.data(), destination, c.n), destination);
        EXPECT_STREQ(destination, c.expected);
    }
}

TEST(TextFields, CopyFieldStopsAtTheEndOfAShortSource) {
    char destination[13];
    EXPECT_STREQ(screen::copy_field("abc", destination, 12), "abc");
}

TEST(TextFields, PadToCutsOrPadsToExactlyN) {
    EXPECT_EQ(screen::pad_to("abc", '.', 6), "abc...");
    EXPECT_EQ(screen::pad_to("abcdef", '.', 3), "abc");
    EXPECT_EQ(screen::pad_to("", '\xB0', 2), "\xB0\xB0");
    EXPECT_EQ(screen::pad_to("abc", ' ', 0), "");
    EXPECT_EQ(screen::pad_to("x", '-', 1000).size(), 254u) << "held to kLongestPad";
}

}  // namespace
