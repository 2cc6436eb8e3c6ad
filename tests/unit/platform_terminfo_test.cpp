// Terminfo strings as they go to the terminal: padding marks are delays for
// tputs and never reach the screen; everything else is kept byte for byte.
// Whether a terminal is asked for mouse reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminfo.h"

namespace {

TEST(TerminfoPadding, MarksAreTakenOutAndOtherBytesKept) {
    struct Case {
        const char* capability;
        const char* sent;
    };
    const Case cases[] = {
        {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},   // vt100 cup
        {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},                 // vt100 clear
        {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},                      // vt100 sgr0
        {"$<2>\x1b[A", "\x1b[A"},
        {"\x1b[1P$<3.5*/>x", "\x1b[1Px"},
        {"a$<1>b$<10/>c", "abc"},
        {"\x1b[?25h", "\x1b[?25h"},
        {"$<x>", "$<x>"},           // not a padding mark
        {"$<>", "$<>"},
        {"$<5", "$<5"},             // unfinished
        {"$", "$"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.capability)));
        EXPECT_EQ(platform::terminfo::strip_padding(c.capability), c.sent);
    }
}

}  // namespace

namespace {

using platform::TerminalCapabilities;

TEST(TerminalCapabilities, MouseWhereTheTerminalReportsOne) {
    struct Case {
        const char* kmous;
        const char* term;
        bool mouse;
    } cases[] = {
        {"\x1b[<", "vt220", true},       // terminfo names the report
        {"\x1b[M", nullptr, true},
        {"", "xterm-old", true},         // a family that has one although the entry does not say
        {"", "screen.xterm-256color", true},
        {"", "tmux-256color", true},
        {"", "rxvt-unicode", true},
        {"", "linux", false},
        {"", "vt100", false},
        {"", "", false},
        {"", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalCapabilities::reports_mouse(c.kmous, c.term), c.mouse) << (c.term ? c.term : "(none)");
}

TEST(TerminalCapabilities, MouseRequestsFromTheLoadedEntry) {
    // The Linux console's entry names a report (kmous=\E[M); a VT220 has none.
    for (const char* term : {"xterm-256color", "linux", "vt220", "vt100"}) {
        std::string error;
        ASSERT_TRUE(platform::terminfo::load(STDOUT_FILENO, error, term)) << error;
        const TerminalCapabilities caps = TerminalCapabilities::from_terminfo(true);
        const bool mouse = std::string(term) == "xterm-256color" || std::string(term) == "linux";
        EXPECT_EQ(caps.mouse_on, mouse ? "\x1b[?1000h\x1b[?1002h\x1b[?1006h" : "") << term;
        EXPECT_EQ(caps.mouse_off, mouse ? "\x1b[?1006l\x1b[?1002l\x1b[?1000l" : "") << term;
    }
}

}  // namespace
