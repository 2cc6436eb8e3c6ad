#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::KeyDecoder;

// Everything the decoder has produced, as KeyCode-like values: a plain byte as
// itself, a zero byte and its scan code as minus the scan code.
std::vector<int> drain(KeyDecoder& d) {
    std::vector<int> keys;
    while (d.has_bytes()) {
        int b = d.pop_byte();
        if (b == 0) {
            EXPECT_TRUE(d.has_bytes()) << "a zero byte without its scan code";
            if (!d.has_bytes()) break;
            b = -d.pop_byte();
        }
        keys.push_back(b);
    }
    return keys;
}

// Feeds all bytes at once at time 0, then lets the timeout pass.
std::vector<int> decode(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes, 0);
    d.expire(1000);
    return drain(d);
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

TEST(KeyDecoder, DecodesTheSequencesTerminalsSend) {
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
        {"mouse report swallowed", "\x1b[<0;12;5Mb", {'b'}},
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
    EXPECT_FALSE(d.has_bytes());
    EXPECT_EQ(d.ms_until_expiry(100), KeyDecoder::kEscapeTimeoutMs);
    EXPECT_EQ(d.ms_until_expiry(120), KeyDecoder::kEscapeTimeoutMs - 20);
    d.expire(100 + KeyDecoder::kEscapeTimeoutMs - 1);
    EXPECT_FALSE(d.has_bytes());
    d.expire(100 + KeyDecoder::kEscapeTimeoutMs);
    EXPECT_EQ(drain(d), std::vector<int>{27});
    EXPECT_EQ(d.ms_until_expiry(500), -1);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
    KeyDecoder d;
    d.feed("\x1b", 0);
    d.feed("[1;", 20);
    d.expire(40);  // 20 ms after the last byte: still waiting
    EXPECT_FALSE(d.has_bytes());
    d.feed("5", 60);
    d.feed("D", 100);  // each byte restarts the wait
    EXPECT_EQ(drain(d), std::vector<int>{-115});
    EXPECT_EQ(d.ms_until_expiry(100), -1);
}

TEST(KeyDecoder, UnfinishedUtf8WaitsForItsLastByte) {
    KeyDecoder d;
    d.feed("\xe2\x96", 0);
    EXPECT_FALSE(d.has_bytes());
    EXPECT_GE(d.ms_until_expiry(0), 0);
    d.feed("\x92", 10);
    EXPECT_EQ(drain(d), std::vector<int>{177});
}

TEST(KeyDecoder, CompleteKeysAreReadyWithoutWaiting) {
    KeyDecoder d;
    d.feed("x\x1b[A\r", 0);
    EXPECT_EQ(drain(d), (std::vector<int>{'x', -72, 13}));
    EXPECT_EQ(d.ms_until_expiry(0), -1);
}

TEST(KeyDecoder, TerminfoSequencesAreLearned) {
    KeyDecoder d;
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
    d.feed("\x1b[[", 0);
    EXPECT_FALSE(d.has_bytes());
    d.feed("Z", 5);
    EXPECT_EQ(drain(d), std::vector<int>{-68});
}

}  // namespace
