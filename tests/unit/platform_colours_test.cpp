// How attributes reach a terminal in each colour mode: the choice of mode
// from terminfo and the environment, the SGR sent, and the renditions that
// stand for colours where a terminal has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/terminal/colour_choice.h"
#include "platform/terminal/sgr.h"

namespace {

using platform::ColourMode;
using platform::ColourSettings;
using platform::kPenDefault;
using platform::kPenUnknown;
using platform::Rendition;

std::string hex(int attribute) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", attribute);
    return text;
}

TEST(ColourChoice, FollowsNoColorThenThePaletteThenTheTerminal) {
    struct Case {
        const char* name;
        int colours;    // terminfo's colors, -1 absent
        bool direct;    // terminfo's RGB or Tc
        ColourSettings settings;
        ColourMode mode;
    };
    const Case cases[] = {
        {"8 colours", 8, false, {}, ColourMode::ansi8},
        {"256 colours: their fixed entries", 256, false, {}, ColourMode::vga256},
        {"16 colours", 16, false, {}, ColourMode::ansi16},
        {"88 colours: the terminal's 16", 88, false, {}, ColourMode::ansi16},
        {"COLORTERM truecolor", 256, false, {"", "", "truecolor"}, ColourMode::vga},
        {"COLORTERM 24bit", 8, false, {"", "", "24bit"}, ColourMode::vga},
        {"COLORTERM of another word", 256, false, {"", "", "yes"}, ColourMode::vga256},
        {"COLORTERM of another word, 16 colours", 16, false, {"", "", "yes"}, ColourMode::ansi16},
        {"terminfo RGB", 16777216, true, {}, ColourMode::vga},
        {"the terminal's own palette asked for", 256, true, {"", "terminal", "truecolor"}, ColourMode::ansi16},
        {"the VGA palette asked for", 256, false, {"", "vga", ""}, ColourMode::vga},
        {"an unknown palette counts as unset", 256, false, {"", "ega", "truecolor"}, ColourMode::vga},
        {"vt100: no colours", -1, false, {}, ColourMode::none},
        {"no colours, COLORTERM stale", 2, false, {"", "", "truecolor"}, ColourMode::none},
        {"no colours, the VGA palette asked for", -1, false, {"", "vga", ""}, ColourMode::vga},
        {"NO_COLOR", 256, true, {"1", "", "truecolor"}, ColourMode::none},
        {"NO_COLOR over NETLOUPE_PALETTE", 256, false, {"yes", "vga", ""}, ColourMode::none},
        {"NO_COLOR empty counts as unset", 256, false, {"", "", ""}, ColourMode::vga256},
        {"the terminal's own palette on 256 colours", 256, false, {"", "terminal", ""}, ColourMode::ansi16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::choose_colour_mode(c.colours, c.direct, c.settings), c.mode) << c.name;
}

// Each of the 16 colours as the fixed entry of 256 colours nearest it: the
// cube for colours, the grey ramp where it comes closer (the greys).
TEST(Vga256Colours, EachColourIsTheNearestFixedEntry) {
    struct Case {
        const char* name;
        int entry;
        std::uint32_t rgb;
    };
    const Case cases[] = {
        {"black", 16, 0x000000},        {"blue", 19, 0x0000AF},          {"green", 34, 0x00AF00},
        {"cyan", 37, 0x00AFAF},         {"red", 124, 0xAF0000},          {"magenta", 127, 0xAF00AF},
        {"brown", 130, 0xAF5F00},       {"light grey", 248, 0xA8A8A8},   {"dark grey", 240, 0x585858},
        {"light blue", 63, 0x5F5FFF},   {"light green", 83, 0x5FFF5F},   {"light cyan", 87, 0x5FFFFF},
        {"light red", 203, 0xFF5F5F},   {"light magenta", 207, 0xFF5FFF}, {"yellow", 227, 0xFFFF5F},
        {"white", 231, 0xFFFFFF},
    };
    for (std::size_t colour = 0; colour < std::size(cases); ++colour) {
        const Case& c = cases[colour];
        EXPECT_EQ(platform::kVgaIn256Colours[colour], c.entry) << c.name;
        EXPECT_EQ(platform::fixed_256_colour_rgb(c.entry), c.rgb) << c.name;
    }
    // The ends of the cube and of the grey ramp.
    EXPECT_EQ(platform::fixed_256_colour_rgb(16), 0x000000u);
    EXPECT_EQ(platform::fixed_256_colour_rgb(231), 0xFFFFFFu);
    EXPECT_EQ(platform::fixed_256_colour_rgb(232), 0x080808u);
    EXPECT_EQ(platform::fixed_256_colour_rgb(255), 0xEEEEEEu);
}

TEST(Sgr, SendsTheSmallestChangeInEachMode) {
    struct Case {
        ColourMode mode;
        int from;
        std::uint8_t to;
        const char* sends;
    };
    const Case cases[] = {
        {ColourMode::ansi16, 0x07, 0x1E, "\x1b[93;44m"},
        {ColourMode::ansi8, 0x07, 0x1E, "\x1b[33;1;44m"},
        {ColourMode::ansi16, kPenDefault, 0x07, "\x1b[37;40m"},
        // The palette's own values; a part that stays is not sent again.
        {ColourMode::vga, kPenDefault, 0x07, "\x1b[38;2;170;170;170;48;2;0;0;0m"},
        {ColourMode::vga, 0x07, 0x1E, "\x1b[38;2;255;255;85;48;2;0;0;170m"},
        {ColourMode::vga, 0x1E, 0x16, "\x1b[38;2;170;85;0m"},     // brown, not dark yellow
        {ColourMode::vga, 0x1E, 0x9E, "\x1b[5m"},
        {ColourMode::vga, 0x0F, 0x4F, "\x1b[48;2;170;0;0m"},
        {ColourMode::vga, kPenUnknown, 0x08, "\x1b[0;38;2;85;85;85;48;2;0;0;0m"},
        {ColourMode::vga, 0x3F, 0x3F, ""},
        // The fixed entries of 256 colours nearest the palette's values.
        {ColourMode::vga256, kPenDefault, 0x07, "\x1b[38;5;248;48;5;16m"},
        {ColourMode::vga256, 0x07, 0x1E, "\x1b[38;5;227;48;5;19m"},
        {ColourMode::vga256, 0x1E, 0x16, "\x1b[38;5;130m"},      // brown #AF5F00
        {ColourMode::vga256, 0x30, 0x7F, "\x1b[38;5;231;48;5;248m"},   // the lister's bar
        {ColourMode::vga256, 0x1E, 0x9E, "\x1b[5m"},
        {ColourMode::vga256, kPenUnknown, 0x08, "\x1b[0;38;5;240;48;5;16m"},
        // Without colours: renditions turned on one by one, off by a reset.
        {ColourMode::none, kPenDefault, 0x07, ""},
        {ColourMode::none, kPenUnknown, 0x07, "\x1b[0m"},
        {ColourMode::none, 0x07, 0x0F, "\x1b[1m"},
        {ColourMode::none, 0x07, 0x70, "\x1b[4;7m"},
        {ColourMode::none, 0x0F, 0x1F, "\x1b[4m"},
        {ColourMode::none, 0x70, 0x3F, "\x1b[0;1;7m"},
        {ColourMode::none, 0x4F, 0x5F, ""},           // red and magenta boxes look alike
        {ColourMode::none, 0x07, 0x87, "\x1b[5m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing::PrintToString(platform::sgr_change(c.from, c.to, c.mode)),
                  testing::PrintToString(std::string(c.sends)))
            << "from " << c.from << " to " << hex(c.to) << " in mode " << static_cast<int>(c.mode);
}

TEST(Sgr, WithoutColoursSendsNoColourAndOnlyWhatAVt100Knows) {
    for (int from = kPenUnknown; from < 256; ++from)
        for (int to = 0; to < 256; to += 7) {
            const std::string out = platform::sgr_change(from, static_cast<std::uint8_t>(to), ColourMode::none);
            if (out.empty()) continue;
            ASSERT_EQ(out.rfind("\x1b[", 0), 0u);
            ASSERT_EQ(out.back(), 'm');
            std::string parameters = out.substr(2, out.size() - 3) + ";";
            for (std::size_t at = 0, end; (end = parameters.find(';', at)) != std::string::npos; at = end + 1) {
                const std::string p = parameters.substr(at, end - at);
                ASSERT_TRUE(p == "0" || p == "1" || p == "4" || p == "5" || p == "7")
                    << "from " << from << " to " << hex(to) << ": " << testing::PrintToString(out);
            }
        }
}

// The attributes the screens put side by side: each pair must look different
// on a terminal without colours.
TEST(MonochromeRendition, EveryBarBoxFieldAndMatchStandsOutFromWhatIsBesideIt) {
    struct Pair {
        const char* what;
        std::uint8_t attribute, beside;
    };
    const Pair pairs[] = {
        // Bars against the rows beside them.
        {"message lister bar on its rows", 0x7F, 0x30},
        {"message lister hint line on its rows", 0x1F, 0x30},
        {"message lister hint line on the status line", 0x1F, 0x3F},
        {"node list bar on its rows", 0x1F, 0x5F},
        {"node list bar on its header", 0x1F, 0x5E},
        {"packet list bar on its rows", 0x70, 0x1F},
        {"search menu bar in its box", 0x70, 0x3F},
        {"viewer status line on the text", 0x3F, 0x07},
        {"viewer status line on the header", 0x3F, 0x0F},
        // Boxes against the screen under them.
        {"error, goto and save boxes on the text", 0x4F, 0x07},
        {"help, extract and scan boxes on the text", 0x5F, 0x07},
        {"search and find boxes on the text", 0x3F, 0x07},
        {"question box on the text", 0x1F, 0x07},
        {"node list box on the blank screen", 0x5F, 0x07},
        {"packet list box on the blank screen", 0x1E, 0x07},
        {"error box on the packet list", 0x4F, 0x1E},
        {"a status word in the header", 0x4F, 0x0F},
        // Fields of the line editor in their boxes.
        {"field in the find box", 0x70, 0x3F},
        {"field in the goto box", 0x70, 0x4F},
        {"field in the extract box", 0x70, 0x5F},
        {"field in a blue box", 0x70, 0x1F},
    };
    for (const Pair& p : pairs)
        EXPECT_NE(platform::monochrome_rendition(p.attribute), platform::monochrome_rendition(p.beside))
            << p.what << ": " << hex(p.attribute) << " on " << hex(p.beside);
}

// A find match is its row's attribute reversed (foreground and background
// change places, intensity and blink stay): it stands out from its row
// wherever black, blue or light grey takes part, which is all the program's
// own texts and the usual message colours; only a colour on another colour
// (as in ANSI art, both reverse video) can look like its match.
TEST(MonochromeRendition, AFindMatchStandsOutFromItsRow) {
    const auto reversed = [](int a) { return (a & 0x88) | (a & 0x07) << 4 | (a >> 4 & 0x07); };
    const auto plain_or_grey_or_blue = [](int colour) { return colour == 0 || colour == 1 || colour == 7; };
    for (int row = 0; row < 256; ++row) {
        const int fg = row & 7, bg = (row >> 4) & 7;
        if (fg == bg || !(plain_or_grey_or_blue(fg) || plain_or_grey_or_blue(bg))) continue;
        EXPECT_NE(platform::monochrome_rendition(static_cast<std::uint8_t>(reversed(row))),
                  platform::monochrome_rendition(static_cast<std::uint8_t>(row)))
            << "match " << hex(reversed(row)) << " in a row of " << hex(row);
    }
    // The usual case: light grey text on black, its match reverse video.
    const Rendition match = platform::monochrome_rendition(0x70);
    EXPECT_TRUE(match.reverse);
    EXPECT_FALSE(platform::monochrome_rendition(0x07).reverse);
}

}  // namespace
