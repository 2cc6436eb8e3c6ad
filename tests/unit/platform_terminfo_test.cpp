// Terminfo strings as they go to the terminal: padding marks are delays for
// tputs and never reach the screen; everything else is kept byte for byte.
#include <gtest/gtest.h>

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
