// The code page 437 glyphs, checked against the published mapping of the code
// page (as iconv's CP437 and Python's cp437 codec give it), written out here
// as the glyphs themselves, never taken from the program's own table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cp437.h"

namespace {

// Sixteen glyphs a row, from byte 0x00 on. 0x00 and 0xFF (the no-break space)
// show as plain blanks; 0x01-0x1F and 0x7F are the graphic glyphs of the PC.
constexpr std::string_view kGlyphRows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    " !\"#$%&'()*+,-./",
    "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO",
    "PQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmno",
    "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ",
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    "áíóúñÑªº¿⌐¬½¼¡«»",
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσµτΦΘΩδ∞φε∩",
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",
};

// Splits a row of UTF-8 text into its sixteen glyphs.
std::vector<std::string> glyphs_of(std::string_view row) {
    std::vector<std::string> glyphs;
    while (!row.empty()) {
        const auto lead = static_cast<unsigned char>(row[0]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        glyphs.emplace_back(row.substr(0, length));
        row.remove_prefix(length);
    }
    return glyphs;
}

std::string hex(int byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

TEST(Cp437Test, EveryByteShowsItsPublishedGlyph) {
    for (int high = 0; high < 16; ++high) {
        const std::vector<std::string> glyphs = glyphs_of(kGlyphRows[high]);
        ASSERT_EQ(glyphs.size(), 16u) << "reference row " << hex(high * 16);
        for (int low = 0; low < 16; ++low) {
            const int byte = high * 16 + low;
            const auto b = static_cast<std::uint8_t>(byte);
            EXPECT_EQ(platform::cp437_to_utf8(b), glyphs[low]) << "byte " << hex(byte);
            EXPECT_EQ(platform::encode_utf8(platform::cp437_to_unicode(b)), glyphs[low]) << "byte " << hex(byte);
        }
    }
}

// A character typed on a UTF-8 terminal comes back as its byte: every glyph
// of 0x80-0xFE, and plain ASCII as itself.
TEST(Cp437Test, TypedGlyphsComeBackAsTheirBytes) {
    for (int byte = 0x80; byte < 0xFF; ++byte) {
        const char32_t code_point = platform::cp437_to_unicode(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(platform::unicode_to_cp437(code_point), byte) << "byte " << hex(byte);
    }
    for (int byte = 0x20; byte < 0x7F; ++byte)
        EXPECT_EQ(platform::unicode_to_cp437(static_cast<char32_t>(byte)), byte) << "byte " << hex(byte);
    EXPECT_EQ(platform::unicode_to_cp437(U'€'), -1) << "no glyph for the euro sign";
}

}  // namespace
