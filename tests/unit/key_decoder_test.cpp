/*
 * Feeds terminal byte strings to a KeyDecoder and compares the keys and mouse events that come out
 * with hand-written lists. Bytes go in through feed(), expire() tells the decoder how late it is,
 * and drain() empties its queue into plain integers. Times are millisecond arguments, not a clock,
 * so the timeout tests run without sleeping. Two tables cover whole strings, each case on a new
 * decoder; the other tests split the input over several calls, move the time or teach the decoder
 * new sequences.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
// For readable failures.
void PrintTo(const MouseEvent& e, std::ostream* os) {
    *os << "{action " << static_cast<int>(e.action) << ", button " << static_cast<int>(e.button) << ", cell "
        << e.column << "," << e.row << (e.shift ? " shift" : "") << (e.alt ? " alt" : "") << (e.ctrl ? " ctrl" : "")
        << "}";
}
}  // namespace platform

namespace {

using platform::KeyDecoder;
using platform::MouseEvent;

// A mouse event in the decoder's output, as drain() gives it.
constexpr int kMouse = -1000;

// Everything the decoder has produced, as KeyCode-like values: a plain byte as
// itself, a zero byte and its scan code as minus the scan code, a mouse event
// as kMouse (its details, in order, into `events` where given).
std::vector<int> drain(KeyDecoder& d, std::vector<MouseEvent>* events = nullptr) {
    std::vector<int> keys;
    while (d.has_events()) {
        const platform::InputEvent event = d.pop_event();
        if (event.mouse) {
            keys.push_back(kMouse);
            if (events) events->push_back(*event.mouse);
            continue;
        }
        int b = event.byte;
        if (b == 0) {
            // next_event() looks without taking, so a mouse event after a lone zero byte is not
            // misread as a scan code. The Up key arrives as 0 then 72 and becomes -72. On a
            // failure the loop stops, as the rest can no longer be paired; ASSERT_TRUE would not
            // compile here, since it needs a function returning void.
            const bool scan_follows = d.has_events() && !d.next_event().mouse;
            EXPECT_TRUE(scan_follows) << "a zero byte without its scan code";
            if (!scan_follows) break;
            b = -d.pop_event().byte;
        }
        keys.push_back(b);
    }
    return keys;
}

// Feeds all bytes at once at time 0, then lets the timeout pass.
std::vector<int> decode(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes, 0);
    // Needed for input that ends midway: after "a" and Esc, feed() gives only the 'a', and the 27
    // comes once the wait is over. This relies on kEscapeTimeoutMs being no more than 1000.
    d.expire(1000);
    return drain(d);
}

struct Case {
    const char* name;
    // A std::string made from a plain literal ends at the first zero byte, so the NUL case below
    // builds its input by length.
    std::string bytes;
    std::vector<int> keys;
};

TEST(KeyDecoder, DecodesTheSequencesTerminalsSend) {
    // The number after the semicolon is one more than the sum of shift 1, alt 2 and ctrl 4: 5 is
    // ctrl, 7 ctrl with alt and 6 ctrl with shift, so these give the ctrl key, while 2 gives the
    // plain arrow and 3 the alt one. Where a literal is cut in two, as in "\xc3" "a", the next
    // character would otherwise be read as part of the hex escape. C3 A9 is U+00E9, which is 0x82
    // in code page 437.
    const std::vector<Case> cases = {
        {"letters", "aZ 1~", {'a', 'Z', ' ', '1', '~'}},
        {"enter CR", "\r", {13}},
        {"enter LF", "\n", {13}},
        {"backspace DEL", "\x7f", {8}},
        {"backspace BS", "\b", {8}},
        {"ctrl-y and tab", "\x19\t", {25, 9}},
        {"other control bytes stay", "\x01\x03\x1a", {1, 3, 26}},
        {"NUL as a PC gives Ctrl-@", std::string(1, '\0'), {-3}},
        {"arrows CSI", "\x1b[A\x1b[B\x1b[D\x1b[C", {-72, -80, -75, -77}},
        {"arrows application mode", "\x1bOA\x1bOB\x1bOD\x1bOC", {-72, -80, -75, -77}},
        {"home end CSI", "\x1b[H\x1b[F", {-71, -79}},
        {"home end SS3", "\x1bOH\x1bOF", {-71, -79}},
        {"home end tilde", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {-71, -79, -71, -79}},
        {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {-82, -83, -73, -81}},
        {"ctrl-left/right xterm", "\x1b[1;5D\x1b[1;5C", {-115, -116}},
        {"ctrl-left/right rxvt", "\x1bOd\x1bOc", {-115, -116}},
        {"ctrl with other modifiers", "\x1b[1;7D\x1b[1;6C", {-115, -116}},
        {"shift arrows are plain arrows", "\x1b[1;2A\x1b[a", {-72, -72}},
        {"alt arrow", "\x1b[1;3D", {-155}},
        {"ctrl-home ctrl-end", "\x1b[1;5H\x1b[1;5F", {-119, -117}},
        {"ctrl-del tilde form", "\x1b[3;5~", {-147}},
        {"rxvt ctrl and shift finals", "\x1b[3^\x1b[7$", {-147, -71}},
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {-59, -60, -61, -62}},
        {"F1-F5 Linux console", "\x1b[[A\x1b[[E", {-59, -63}},
        {"F1 and F5-F10 tilde", "\x1b[11~\x1b[15~\x1b[17~\x1b[21~", {-59, -63, -64, -68}},
        {"ctrl-F1 xterm", "\x1b[1;5P", {-94}},
        {"shift-tab", "\x1b[Z", {-15}},
        {"alt letter and digit", "\x1bx\x1b" "1", {-45, -120}},
        {"keypad application mode", "\x1bOM\x1bOp\x1bOk", {13, '0', '+'}},
        {"unknown CSI swallowed whole", "\x1b[?1;2$yX", {'X'}},
        {"unknown SS3 swallowed", "\x1bOzq", {'q'}},
        {"unknown tilde number swallowed", "\x1b[99~a", {'a'}},
        {"mouse report is no key", "\x1b[<0;12;5Mb", {kMouse, 'b'}},
        {"focus event swallowed", "\x1b[I\x1b[O", {}},
        {"broken CSI: the breaking byte is a key", "\x1b[12\rz", {13, 'z'}},
        {"lone Esc at the end", "a\x1b", {'a', 27}},
        {"Esc Esc", "\x1b\x1b", {27, 27}},
        {"Esc then a sequence", "\x1b\x1b[A", {27, -72}},
        {"unfinished CSI at the timeout dropped", "q\x1b[1;5", {'q'}},
        {"UTF-8 to code page 437", "\xc3\xa9\xe2\x96\x91\xc2\xb1", {0x82, 176, 241}},
        {"UTF-8 without a cp437 glyph dropped", "\xe2\x82\xac" "a", {'a'}},
        {"stray continuation byte dropped", "\x80x", {'x'}},
        {"broken UTF-8 dropped, next byte kept", "\xc3" "a", {'a'}},
        {"unfinished UTF-8 at the timeout dropped", "a\xe2\x96", {'a'}},
        {"Alt with a non-ASCII letter keeps the letter", "\x1b\xc3\xa9", {0x82}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder d;
    d.feed("\x1b", 100);
    EXPECT_FALSE(d.has_events());
    EXPECT_EQ(d.ms_until_expiry(100), KeyDecoder::kEscapeTimeoutMs);
    EXPECT_EQ(d.ms_until_expiry(120), KeyDecoder::kEscapeTimeoutMs - 20);
    // Checks both sides of the limit: one millisecond short gives nothing, the exact millisecond
    // gives the key.
    d.expire(100 + KeyDecoder::kEscapeTimeoutMs - 1);
    EXPECT_FALSE(d.has_events());
    d.expire(100 + KeyDecoder::kEscapeTimeoutMs);
    EXPECT_EQ(drain(d), std::vector<int>{27});
    // -1 means that nothing is pending, so a caller has no deadline to wait for.
    EXPECT_EQ(d.ms_until_expiry(500), -1);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
    KeyDecoder d;
    d.feed("\x1b", 0);
    d.feed("[1;", 20);
    d.expire(40);  // 20 ms after the last byte: still waiting
    EXPECT_FALSE(d.has_events());
    // feed() applies the timeout too, as the last test shows, so the 40 ms gaps here must stay
    // shorter than kEscapeTimeoutMs. With a timeout of 40 or less the start of the sequence would
    // be given up and its tail would come out as loose keys.
    d.feed("5", 60);
    d.feed("D", 100);  // each byte restarts the wait
    EXPECT_EQ(drain(d), std::vector<int>{-115});
    EXPECT_EQ(d.ms_until_expiry(100), -1);
}

TEST(KeyDecoder, UnfinishedUtf8WaitsForItsLastByte) {
    KeyDecoder d;
    // E2 announces a character of three bytes. With 92 as the third it is U+2592, which is 177 in
    // code page 437.
    d.feed("\xe2\x96", 0);
    EXPECT_FALSE(d.has_events());
    EXPECT_GE(d.ms_until_expiry(0), 0);
    d.feed("\x92", 10);
    EXPECT_EQ(drain(d), std::vector<int>{177});
}

TEST(KeyDecoder, CompleteKeysAreReadyWithoutWaiting) {
    KeyDecoder d;
    // There is no expire() in this test: a sequence with its final byte must come out of feed()
    // alone, or every arrow key would lag by the timeout.
    d.feed("x\x1b[A\r", 0);
    EXPECT_EQ(drain(d), (std::vector<int>{'x', -72, 13}));
    EXPECT_EQ(d.ms_until_expiry(0), -1);
}

TEST(KeyDecoder, TerminfoSequencesAreLearned) {
    KeyDecoder d;
    // The length 2 is needed because the value starts with a zero byte. 0x3b is 59, hence -59
    // below. Learned sequences win over the built-in meaning: ESC [ M would otherwise start a
    // mouse report and take the next three bytes, and ESC [ 1 ~ would be Home, -71.
    d.add_sequence("\x1b[M", std::string("\0\x3b", 2));   // a terminal whose F1 is ESC [ M
    d.add_sequence("\x1b[1~", std::string("\0\x52", 2));  // one whose ESC [ 1 ~ is Insert
    d.add_sequence("\x08", std::string("\0\x4b", 2));     // never: would hide Backspace
    d.feed("\x1b[M\x1b[1~\x08", 0);
    d.expire(1000);
    EXPECT_EQ(drain(d), (std::vector<int>{-59, -82, 8}));
}

TEST(KeyDecoder, LearnedSequenceStillBeingTypedWaits) {
    KeyDecoder d;
    d.add_sequence("\x1b[[Z", std::string("\0\x44", 2));
    // ESC [ [ also begins the Linux console's function keys, so only the last byte decides: A
    // would be F1, the learned Z is 0x44, or -68.
    d.feed("\x1b[[", 0);
    EXPECT_FALSE(d.has_events());
    d.feed("Z", 5);
    EXPECT_EQ(drain(d), std::vector<int>{-68});
}

using Action = MouseEvent::Action;
using Button = MouseEvent::Button;

// Builds an expected event. Column and row count from 0, one less than in the reports; the
// modifiers are the letters s, a and c in any order, so "sc" is shift with ctrl.
MouseEvent mouse(Action action, Button button, int column, int row, const char* modifiers = "") {
    MouseEvent e;
    e.action = action;
    e.button = button;
    e.column = column;
    e.row = row;
    e.shift = std::string(modifiers).find('s') != std::string::npos;
    e.alt = std::string(modifiers).find('a') != std::string::npos;
    e.ctrl = std::string(modifiers).find('c') != std::string::npos;
    return e;
}

// The keys hold one kMouse for each entry in events, which fixes where a report stands among the
// keys; events holds the details in the same order.
struct MouseCase {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
    std::vector<MouseEvent> events;
};

TEST(KeyDecoder, DecodesMouseReports) {
    // A column of 40 digits fits no int. The report must still be swallowed up to its M, so that
    // the z after it is the first key.
    const std::string over_long = "\x1b[<0;" + std::string(40, '1') + ";5M";
    // SGR reports carry button, column and row as decimal numbers. In the button number 4 is
    // shift, 8 alt, 16 ctrl, 32 motion and 64 the wheel: 20 is the left button with shift and
    // ctrl, 69 is wheel down with shift. X10 reports carry the same as three bytes, each raised by
    // 32: in " !!" the values are 0, 1 and 1, so cell 0,0, and the byte FF gives 223, so column
    // 222. An Esc byte in a coordinate's place belongs to the report, which is why the q after it
    // is a plain key.
    const std::vector<MouseCase> cases = {
        {"SGR press and release, 1-based cells", "\x1b[<0;12;5M\x1b[<0;12;5m", {kMouse, kMouse},
         {mouse(Action::press, Button::left, 11, 4), mouse(Action::release, Button::left, 11, 4)}},
        {"SGR middle and right", "\x1b[<1;1;1M\x1b[<2;80;25M", {kMouse, kMouse},
         {mouse(Action::press, Button::middle, 0, 0), mouse(Action::press, Button::right, 79, 24)}},
        {"SGR wheel", "\x1b[<64;10;3M\x1b[<65;10;3M", {kMouse, kMouse},
         {mouse(Action::wheel_up, Button::none, 9, 2), mouse(Action::wheel_down, Button::none, 9, 2)}},
        {"SGR modifiers", "\x1b[<20;3;4M\x1b[<8;3;4M\x1b[<69;3;4M", {kMouse, kMouse, kMouse},
         {mouse(Action::press, Button::left, 2, 3, "sc"), mouse(Action::press, Button::left, 2, 3, "a"),
          mouse(Action::wheel_down, Button::none, 2, 3, "s")}},
        {"SGR drag and move", "\x1b[<32;5;6M\x1b[<35;7;6M", {kMouse, kMouse},
         {mouse(Action::move, Button::left, 4, 5), mouse(Action::move, Button::none, 6, 5)}},
        {"SGR beyond 223 columns", "\x1b[<0;300;200M", {kMouse}, {mouse(Action::press, Button::left, 299, 199)}},
        {"keys around a report keep their order", "a\x1b[<0;1;1Mb\x1b[A", {'a', kMouse, 'b', -72},
         {mouse(Action::press, Button::left, 0, 0)}},
        {"X10 press, release, wheel", "\x1b[M !!\x1b[M#++\x1b[M`++", {kMouse, kMouse, kMouse},
         {mouse(Action::press, Button::left, 0, 0), mouse(Action::release, Button::none, 10, 10),
          mouse(Action::wheel_up, Button::none, 10, 10)}},
        {"X10 bytes above 127 are cells", "\x1b[M\"\xff\x80", {kMouse},
         {mouse(Action::press, Button::right, 222, 95)}},
        // What no terminal should send: never an event out of place, never a stray key.
        {"horizontal wheel and extra buttons", "\x1b[<66;1;1M\x1b[<131;1;1M", {}, {}},
        {"a button byte out of range", "\x1b[<9999;1;1M", {}, {}},
        {"two numbers", "\x1b[<0;12Mx", {'x'}, {}},
        {"four numbers", "\x1b[<0;1;2;3M", {}, {}},
        {"an empty number", "\x1b[<0;;5M\x1b[<;1;5M", {}, {}},
        {"cell 0", "\x1b[<0;0;5M\x1b[M !\x20", {}, {}},
        {"another final byte", "\x1b[<0;1;1X", {}, {}},
        {"an intermediate byte", "\x1b[<0;1;1 M", {}, {}},
        {"wheel release", "\x1b[<64;1;1m", {}, {}},
        {"X10 coordinates below 32", "\x1b[M \x01\x1bq", {'q'}, {}},
        {"over-long", over_long + "z", {'z'}, {}},
        {"cut by another sequence", "\x1b[<0;12\x1b[A", {-72}, {}},
        {"cut at the timeout", "x\x1b[<0;1", {'x'}, {}},
        {"X10 cut at the timeout", "x\x1b[M !", {'x'}, {}},
    };
    for (const MouseCase& c : cases) {
        KeyDecoder d;
        d.feed(c.bytes, 0);
        d.expire(1000);
        std::vector<MouseEvent> events;
        EXPECT_EQ(drain(d, &events), c.keys) << c.name;
        // The keys show only that a report came; a wrong button, cell or modifier shows up here.
        EXPECT_EQ(events, c.events) << c.name;
    }
}

TEST(KeyDecoder, MouseReportSplitAcrossReadsIsOneEvent) {
    KeyDecoder d;
    d.feed("\x1b[<0;1", 0);
    d.feed("2;5", 20);
    EXPECT_FALSE(d.has_events());
    // One read ends a report, brings a key and starts an X10 report, whose three bytes then come
    // in two further reads.
    d.feed("Mk\x1b[M", 40);
    d.feed(" !", 60);
    d.expire(80);   // 20 ms after its last byte: the X10 report still waits
    d.feed("!", 90);
    std::vector<MouseEvent> events;
    EXPECT_EQ(drain(d, &events), (std::vector<int>{kMouse, 'k', kMouse}));
    EXPECT_EQ(events, (std::vector<MouseEvent>{mouse(Action::press, Button::left, 11, 4),
                                               mouse(Action::press, Button::left, 0, 0)}));
}

// When the screen takes up a new size the reports made on the old one go;
// the keys typed among them stay, in their order.
TEST(KeyDecoder, DroppingMouseEventsKeepsTheKeys) {
    KeyDecoder d;
    // The Up key lies between two reports as two events, 0 and 72. Both must survive the drop
    // together, or drain() would find a zero byte without its scan code.
    d.feed("a\x1b[<0;1;1Mb\x1b[M !!\x1b[A\x1b[<64;3;3M", 0);
    d.drop_mouse_events();
    EXPECT_EQ(drain(d), (std::vector<int>{'a', 'b', -72}));
    d.feed("\x1b[<0;2;2Mc", 10);
    std::vector<MouseEvent> events;
    EXPECT_EQ(drain(d, &events), (std::vector<int>{kMouse, 'c'})) << "reports after the drop come";
    EXPECT_EQ(events, std::vector<MouseEvent>{mouse(Action::press, Button::left, 1, 1)});
}

// However a runaway sequence arrives, all of it goes, up to its final byte;
// a key typed after a pause is not taken for that.
TEST(KeyDecoder, RunawaySequenceInPiecesIsSwallowedWhole) {
    const std::string body = "\x1b[<0;" + std::string(60, '1');
    KeyDecoder d;
    // The offset serves as the time as well: the 65 bytes go in as ten pieces, 7 ms apart, the
    // last at 63.
    for (std::size_t at = 0; at < body.size(); at += 7) d.feed(body.substr(at, 7), static_cast<std::int64_t>(at));
    d.feed(";5Mz", 100);
    d.expire(1000);
    EXPECT_EQ(drain(d), std::vector<int>{'z'}) << "no key and no mouse event";

    d.feed(body, 2000);
    // The letter q could itself be the final byte of the sequence. Only the pause makes it a key,
    // and feed() must notice that without a call to expire().
    d.feed("q", 2000 + KeyDecoder::kEscapeTimeoutMs);
    EXPECT_EQ(drain(d), std::vector<int>{'q'});
}

}  // namespace
