// Keys from the keyboard's byte stream, and the fixed-length field routines.
#include <cstring>
#include <string>

#include "screen/keyboard.h"
#include "screen/text_fields.h"
#include "support/screen_test.h"

namespace {

class KeyboardTest : public ScreenTest {};

// Extended keys come back as negative scan codes, so the characters 200 and 255 must stay
// positive; as signed bytes they would pass for extended keys.
TEST_F(KeyboardTest, ReadKeyGivesCharactersAndNegatedScanCodes) {
    struct {
        int typed;
        screen::KeyCode expected;
    } cases[] = {
        {13, 13}, {27, 27}, {'a', 'a'}, {200, 200}, {255, 255},
        {screen::key::up, -72}, {screen::key::del, -83}, {screen::key::ctrl_right, -116}, {-59, -59},
    };
    // All keys are queued before the first is read. A call that took one byte too few or too many
    // would put every later key out of step.
    for (const auto& c : cases) console->add_key(c.typed);
    for (const auto& c : cases) EXPECT_EQ(screen::read_key(), c.expected) << c.typed;
    EXPECT_EQ(console->keys_left(), 0u);
}

TEST_F(KeyboardTest, ReadRawKeyGivesTheBytesOfAnExtendedKey) {
    console->add_key(screen::key::page_down);
    // An extended key is a zero byte followed by its scan code, and a raw read gives one byte at a
    // time.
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
        // Trimming happens in place, so the text is copied out of the literal, and the pointer
        // returned is the buffer itself. In the last row the tab at the end stays, as only spaces
        // count as blanks.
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
        // Filled with a visible character so that a missing terminator would show up as extra
        // text.
        std::memset(destination, 'X', sizeof destination);
        EXPECT_EQ(screen::copy_field(c.field.data(), destination, c.n), destination);
        EXPECT_STREQ(destination, c.expected);
    }
}

TEST(TextFields, CopyFieldStopsAtTheEndOfAShortSource) {
    // Room for a field of 12 and the terminator.
    char destination[13];
    // The literal is shorter than the field, so copying has to stop at its NUL and not read on to
    // 12 bytes.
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

namespace {

using platform::MouseEvent;

// Mouse events reach only the reads that ask for them, in the order they
// came among the keys; the others never see them, not even as a stray key.
TEST_F(KeyboardTest, MouseEventsComeOnlyToReadsThatAskForThem) {
    console->add_click(3, 4);
    console->add_key('a');
    console->add_wheel(1, 1, true);
    console->add_key(screen::key::up);
    EXPECT_EQ(screen::read_key(), 'a');
    EXPECT_EQ(screen::read_key(), screen::key::up);

    console->add_key('x');
    console->add_click(3, 4);
    console->add_wheel(7, 8, false);
    console->add_key('y');
    EXPECT_EQ(screen::read_input(screen::with_mouse).key, 'x');
    const screen::InputEvent press = screen::read_input(screen::with_mouse);
    EXPECT_EQ(press.key, screen::key::mouse);
    ASSERT_TRUE(press.mouse);
    EXPECT_TRUE(screen::is_left_click(*press.mouse));
    EXPECT_EQ(press.mouse->column, 3);
    EXPECT_EQ(press.mouse->row, 4);
    const screen::InputEvent release = screen::read_input(screen::with_mouse);
    EXPECT_EQ(release.key, screen::key::mouse);
    ASSERT_TRUE(release.mouse);
    EXPECT_EQ(release.mouse->action, MouseEvent::Action::release);
    const screen::InputEvent wheel = screen::read_input(screen::with_mouse | screen::with_resize);
    EXPECT_EQ(wheel.key, screen::key::mouse);
    ASSERT_TRUE(wheel.mouse);
    EXPECT_EQ(wheel.mouse->action, MouseEvent::Action::wheel_down);
    const screen::InputEvent key = screen::read_input(screen::with_mouse);
    EXPECT_EQ(key.key, 'y');
    EXPECT_FALSE(key.mouse) << "a key carries no mouse event";
    EXPECT_EQ(console->keys_left(), 0u);
}

TEST_F(KeyboardTest, KeyIfWaitingDropsMouseEventsAndNeverWaits) {
    console->add_click(1, 1);
    EXPECT_EQ(screen::key_if_waiting(), std::nullopt);
    EXPECT_EQ(console->keys_left(), 0u);
    console->add_wheel(1, 1, false);
    console->add_key(screen::key::esc);
    EXPECT_EQ(screen::key_if_waiting(), std::optional<screen::KeyCode>(screen::key::esc));
}

// "Press a key": a press of any button is the key; the wheel, a move and a
// release are not.
TEST_F(KeyboardTest, APressAKeyBoxTakesAClick) {
    MouseEvent e;
    e.action = MouseEvent::Action::release;
    console->add_mouse(e);
    e.action = MouseEvent::Action::move;
    console->add_mouse(e);
    console->add_wheel(1, 1, true);
    e.action = MouseEvent::Action::press;
    e.button = MouseEvent::Button::right;
    console->add_mouse(e);
    console->add_key('k');
    screen::wait_for_key_or_click();
    EXPECT_EQ(screen::read_key(), 'k');

    console->add_wheel(1, 1, true);
    console->add_key('k');
    screen::wait_for_key_or_click();
    EXPECT_EQ(console->keys_left(), 0u);
}

// A click made on the screen at its old size points at nothing of the new
// layout: while a new size is pending, mouse events are dropped.
TEST_F(KeyboardTest, MouseEventsAreDroppedWhileANewSizeIsPending) {
    console->add_resize(100, 30);
    console->add_click(1, 1);
    console->add_key('k');
    EXPECT_EQ(screen::read_input(screen::with_mouse).key, 'k');
    console->take_pending_size();
    console->add_click(1, 1);
    EXPECT_EQ(screen::read_input(screen::with_mouse).key, screen::key::mouse);
}

}  // namespace

namespace {

// As on the terminal: the events already queued when the screen takes up a
// new size were made on the old one.
class QueuedMouseConsole : public platform::HeadlessConsole {
protected:
    void drop_queued_mouse_events() override { drop_scripted_mouse_events(); }
};

TEST_F(KeyboardTest, MouseEventsQueuedBeforeANewSizeIsTakenAreDropped) {
    auto* queued = use_console(std::make_unique<QueuedMouseConsole>());
    queued->add_resize(100, 30);
    queued->add_click(1, 1);
    queued->add_key('k');
    ASSERT_TRUE(queued->peek_event());   // the new size is noted, the click still queued
    queued->take_pending_size();
    EXPECT_EQ(screen::read_input(screen::with_mouse).key, 'k');
    queued->add_click(1, 1);
    EXPECT_EQ(screen::read_input(screen::with_mouse).key, screen::key::mouse);
}

}  // namespace
