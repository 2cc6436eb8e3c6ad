// The glyphs a terminal without UTF-8 gets: the locale's own characters by
// iconv, transliterations of one character, ASCII frames and shades.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/terminal/cp437.h"
#include "platform/terminal/glyph_table.h"

namespace {

TEST(GlyphTable, Latin1ShowsItsOwnCharactersAndAsciiFrames) {
    const platform::GlyphTable latin1 = platform::make_glyph_table(false, "ISO-8859-1");
    struct Case {
        std::uint8_t cp437;
        const char* shows;
    };
    const Case cases[] = {
        {0x81, "\xfc"},   // ü
        {0xE1, "\xdf"},   // ß
        {0xF8, "\xb0"},   // °
        {0xAB, "\xbd"},   // ½
        {0x82, "\xe9"},   // é
        {0xF1, "\xb1"},   // ±
        {0x14, "\xb6"},   // ¶, a graphic glyph below 0x20
        {0xC4, "-"},      // frames and shades: ASCII whatever the set
        {0xDA, "+"},
        {0xB3, "|"},
        {0xB0, ":"},
        {0xDB, "#"},
        {'A', "A"},
        {0x00, " "},
        {0xFF, " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing::PrintToString(latin1[c.cp437]), testing::PrintToString(std::string(c.shows)))
            << "byte " << int(c.cp437);
}

// No glyph is a byte 0x80-0x9F either, even in a set that has characters
// there (KOI8-R's frames and signs, CP1252's bullet and florin): an 8-bit
// terminal takes those bytes for C1 controls (0x9B for CSI) by default.
TEST(GlyphTable, EveryGlyphIsOnePrintableByteWithoutUtf8) {
    struct Case {
        const char* charset;
        bool ascii_only;
    };
    const Case cases[] = {
        {"ISO-8859-1", false}, {"ISO-8859-15", false}, {"KOI8-R", false}, {"CP1252", false},
        {"EUC-JP", false},     {"GB18030", false},     {"ANSI_X3.4-1968", true}, {"", true},
    };
    for (const Case& set : cases) {
        SCOPED_TRACE(set.charset);
        const platform::GlyphTable table = platform::make_glyph_table(false, set.charset);
        for (int b = 0; b < 256; ++b) {
            const std::string& glyph = table[static_cast<std::size_t>(b)];
            ASSERT_EQ(glyph.size(), 1u) << "byte " << b;
            const auto c = static_cast<unsigned char>(glyph[0]);
            const bool c1 = c >= 0x80 && c < 0xA0;
            EXPECT_TRUE(c >= 0x20 && c != 0x7F && !c1) << "byte " << b << " shows as " << int(c);
            EXPECT_TRUE(c < 0x80 || !set.ascii_only) << "byte " << b << " shows as " << int(c);
        }
    }
}

TEST(GlyphTable, WithoutTheCharacterTakesTheFirstOfItsTransliteration) {
    // Plain ASCII: ü transliterates to u (or ue), ß to ss, ± to +-; what
    // has no transliteration is '?'; a frame stays its stand-in.
    const platform::GlyphTable ascii = platform::make_glyph_table(false, "ANSI_X3.4-1968");
    EXPECT_EQ(ascii[0x81], "u");
    EXPECT_EQ(ascii[0xE1], "s");
    EXPECT_EQ(ascii[0xF1], "+");
    EXPECT_EQ(ascii[0x8A], "e");    // è
    EXPECT_EQ(ascii[0xFE], "?");    // ■
    EXPECT_EQ(ascii[0xAB], "?");    // ½, "1/2" or " 1/2": not a 1
    EXPECT_EQ(ascii[0xCD], "-");
    // A set iconv does not know: the stand-ins and '?'.
    const platform::GlyphTable unknown = platform::make_glyph_table(false, "NO-SUCH-CHARSET");
    EXPECT_EQ(unknown[0x81], "?");
    EXPECT_EQ(unknown[0xC4], "-");
    EXPECT_EQ(unknown['x'], "x");
    // UTF-8: every glyph as itself.
    const platform::GlyphTable utf8 = platform::make_glyph_table(true, "");
    for (int b = 0; b < 256; ++b) EXPECT_EQ(utf8[static_cast<std::size_t>(b)], platform::cp437_to_utf8(static_cast<std::uint8_t>(b)));
}

}  // namespace
