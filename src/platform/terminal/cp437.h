// Code page 437 glyphs as Unicode, for showing cells on a UTF-8 terminal and
// in text pictures; and typed Unicode characters back to code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of a code page 437 glyph. 0x01-0x1F and 0x7F are the
// graphic glyphs; 0x00 and 0xFF are shown as blanks.
char32_t cp437_to_unicode(std::uint8_t byte);

// The glyph as UTF-8 text.
const std::string& cp437_to_utf8(std::uint8_t byte);
// A code page 437 text as UTF-8, every byte as its glyph (so no byte stays a
// control character); the append form adds it to `out`.
std::string cp437_text_to_utf8(std::string_view text);
void append_cp437_as_utf8(std::string& out, std::string_view text);

// A plain-ASCII stand-in for the frames and shades, which no locale's
// character set but UTF-8 has: frames become + - |, shades and blocks # or :.
// Printable ASCII is itself, 0x00 and 0xFF blanks, any other glyph '?' (the
// glyph table gives those through the locale's character set).
char cp437_to_ascii(std::uint8_t byte);

// The frames, shades and blocks (0xB0-0xDF), shown in ASCII without UTF-8.
constexpr bool cp437_is_frame_or_shade(std::uint8_t byte) { return byte >= 0xB0 && byte <= 0xDF; }

// A Unicode code point as UTF-8 text.
std::string encode_utf8(char32_t code_point);

// The code page 437 byte for a Unicode character, or -1 when it has none.
int unicode_to_cp437(char32_t code_point);

// The code point that starts at `at` of a UTF-8 text and its length in bytes;
// nothing when no UTF-8 character starts there (a stray byte, an overlong
// form, a surrogate, a cut sequence).
struct Utf8Character {
    char32_t code_point = 0;
    std::size_t length = 0;
};
std::optional<Utf8Character> utf8_character_at(std::string_view utf8, std::size_t at);

// A UTF-8 text (from the command line) in code page 437; nothing when it is
// not UTF-8 or holds a character code page 437 has no byte for.
std::optional<std::string> utf8_text_to_cp437(std::string_view utf8);

}  // namespace platform
