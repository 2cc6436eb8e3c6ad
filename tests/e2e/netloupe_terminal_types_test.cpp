// netloupe on terminals other than a UTF-8 xterm: direct colour (the VGA
// palette), none at all (a VT100, or NO_COLOR) with no way to hide the
// cursor, and locales whose character set is not UTF-8.
#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/sgr_scan.h"

namespace {

constexpr int kStatusRow = 24;

// The host's environment with variables set anew ("NAME=value") or added.
std::vector<std::string> environment(const DemoHost& host, const std::vector<std::string>& changes) {
    std::vector<std::string> env = host.environment();
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(env, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
        env.push_back(change);
    }
    return env;
}

using e2e::sends_colour;

// Direct colour where the terminal declares it; on 256 colours without it,
// the fixed entries nearest the VGA palette; the terminal's own 16 where asked
// for or where it has no more.
TEST(TerminalTypes, DirectColourShowsTheVgaPaletteUnlessTheTerminalsOwnIsAskedFor) {
    enum Shown { vga, vga256, own };
    struct Case {
        std::vector<std::string> env;
        Shown shown;
    };
    const Case cases[] = {
        {{"COLORTERM=truecolor", "NETLOUPE_PALETTE="}, vga},
        {{"COLORTERM=24bit", "TERM=xterm", "NETLOUPE_PALETTE="}, vga},
        {{"NETLOUPE_PALETTE=vga"}, vga},
        {{"COLORTERM=truecolor", "NETLOUPE_PALETTE=terminal"}, own},
        {{"NETLOUPE_PALETTE="}, vga256},   // xterm-256color as xterm starts
        {{"TERM=rxvt-unicode-256color", "NETLOUPE_PALETTE="}, vga256},
        {{"TERM=xterm-16color", "NETLOUPE_PALETTE="}, own},
        {{"NETLOUPE_PALETTE=terminal"}, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.env));
        DemoHost host;
        VtermTerminal t;
        ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\DEMO.PKT"}, environment(host, c.env), host.work().string()))
            << t.error();
        ASSERT_TRUE(t.wait_for_text("Press ? for help")) << dump(t);
        const e2e::ScreenCell status = t.cell(kStatusRow, 1);   // bright white on cyan
        const e2e::ScreenCell label = t.cell(0, 0);             // light grey on black
        ASSERT_EQ(status.text, "P");
        if (c.shown == vga) {
            EXPECT_EQ(status.foreground_rgb, 0xFFFFFF);
            EXPECT_EQ(status.background_rgb, 0x00AAAA);
            EXPECT_EQ(label.foreground_rgb, 0xAAAAAA);
            EXPECT_EQ(label.background_rgb, 0x000000);
        } else if (c.shown == vga256) {
            // xterm's cube and grey ramp: #FFFFFF on #00AFAF, #A8A8A8 on #000000.
            EXPECT_EQ(status.foreground, 231);
            EXPECT_EQ(status.background, 37);
            EXPECT_EQ(label.foreground, 248);
            EXPECT_EQ(label.background, 16);
        } else {
            EXPECT_EQ(status.foreground, 15);
            EXPECT_EQ(status.background, 6);
            EXPECT_EQ(status.foreground_rgb, -1);
        }
        t.send(e2e::keys::kEsc);
        EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    }
}

// Without colours the choosers' bars stand out by their renditions: the node
// list's blue bar underlined on its reversed magenta rows, the packet list's
// light grey bar reversed (and underlined) on its blue rows.
TEST(TerminalTypes, WithoutColoursTheBarsStandOutAndNoColourIsSent) {
    struct Case {
        std::vector<std::string> env;
        bool hides_cursor;
    };
    const Case cases[] = {
        {{"TERM=vt100"}, false},                 // no colours, no civis
        {{"NO_COLOR=1", "COLORTERM=truecolor"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.env));
        DemoHost host;
        VtermTerminal t;
        ASSERT_TRUE(t.run({kNetloupe, "NETWORKID=1"}, environment(host, c.env), host.work().string())) << t.error();
        ASSERT_TRUE(t.wait_for_text("77")) << dump(t);
        // The node list: row 8 is the first node, under the bar.
        ASSERT_TRUE(t.wait_until([&] { return t.cell(8, 4).text == "1"; })) << dump(t);
        EXPECT_TRUE(t.cell(8, 4).underline);
        EXPECT_FALSE(t.cell(8, 4).reverse);
        EXPECT_TRUE(t.cell(9, 4).reverse);
        EXPECT_FALSE(t.cell(9, 4).underline);
        if (c.hides_cursor) {
            EXPECT_FALSE(t.cursor().visible);
        } else {
            EXPECT_EQ(t.cursor().row, 24);
            EXPECT_EQ(t.cursor().column, 79);
        }

        t.send("\r");
        ASSERT_TRUE(t.wait_for_text("P0000001.001")) << dump(t);
        const int bar = 9;   // the first packet
        ASSERT_NE(t.row_text(bar).find("P0000001.001"), std::string::npos) << dump(t);
        EXPECT_TRUE(t.cell(bar, 22).reverse);
        EXPECT_FALSE(t.cell(bar + 1, 22).reverse);
        EXPECT_TRUE(t.cell(bar + 1, 22).underline);
        EXPECT_EQ(t.cell(bar + 1, 22).foreground, -1);
        EXPECT_EQ(t.cell(bar + 1, 22).background, -1);

        t.send(e2e::keys::kEsc);
        ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
        t.send(e2e::keys::kEsc);
        EXPECT_EQ(t.wait_exit(), 0) << dump(t);
        EXPECT_FALSE(sends_colour(t.output())) << "no colour sequence at all";
    }
}

// A message holding ü ß ° ½, a frame and £ (code page 437 bytes).
const std::string kText = "Gr\x81\xe1" "e: 20\xf8 \xab \xc4\xc4 \x9c!\r\n";

bool locale_installed(const char* name) {
    const locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return false;
    freelocale(loc);
    return true;
}

TEST(TerminalTypes, ALatin1LocaleGetsItsOwnCharacters) {
    const char* kLocale = "en_US.ISO-8859-1";
    if (!locale_installed(kLocale))
        GTEST_SKIP() << "the locale " << kLocale << " is not installed (scripts/install-deps.sh makes it)";
    DemoHost host;
    PacketBuilder packet;
    packet.add({.title = "Gr\x81\xe1" "e", .text = kText});
    write_bytes((host.work() / "LATIN.PKT").string(), packet.bytes());
    VtermTerminal t;
    t.set_latin1(true);
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\LATIN.PKT"}, environment(host, {"LANG=en_US.ISO-8859-1"}),
                      host.work().string()))
        << t.error();
    ASSERT_TRUE(t.wait_for_text("Gr\u00fc\u00dfe: 20\u00b0 \u00bd -- \u00a3!")) << dump(t);
    EXPECT_NE(t.output().find("Gr\xfc\xdf" "e: 20\xb0 \xbd"), std::string::npos) << "the Latin-1 bytes themselves";
    EXPECT_NE(t.row_text(1).find("Gr\u00fc\u00dfe"), std::string::npos) << dump(t);   // the title
    EXPECT_EQ(t.row_text(5), std::string(80, '-')) << "frames in ASCII";
    for (const unsigned char b : t.output()) ASSERT_FALSE(b >= 0x80 && b < 0xA0) << "no C1 control";
    t.send(e2e::keys::kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

TEST(TerminalTypes, TheCLocaleGetsAsciiWithTransliterations) {
    DemoHost host;
    PacketBuilder packet;
    packet.add({.text = kText});
    write_bytes((host.work() / "ASCII.PKT").string(), packet.bytes());
    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\ASCII.PKT"}, environment(host, {"LANG=C", "LC_ALL=C"}),
                      host.work().string()))
        << t.error();
    // ü as u, ß as the first of ss; ° has no transliteration.
    ASSERT_TRUE(t.wait_for_text("Gruse: 20? ")) << dump(t);
    EXPECT_EQ(t.row_text(5), std::string(80, '-')) << "frames in ASCII";
    for (const unsigned char b : t.output()) ASSERT_LT(b, 0x80);
    t.send(e2e::keys::kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

}  // namespace
