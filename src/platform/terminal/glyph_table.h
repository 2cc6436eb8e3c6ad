// How each code page 437 byte goes out to the terminal, made once when the
// terminal is opened: as UTF-8, or through the locale's own character set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using GlyphTable = std::array<std::string, 256>;

// With `utf8`, every glyph as UTF-8. Otherwise through `charset` (a locale's
// codeset, as nl_langinfo(CODESET) names it) by iconv with transliteration
// in the user's locale: a glyph the set has is itself (ü, ß, °, ½ in
// ISO-8859-1), one it lacks the first character of its transliteration that
// is not a blank ("ue" gives u, "+-" gives +), else '?'. A cell is one
// column, so only a character of one byte counts. Frames and shades are the
// ASCII stand-ins of cp437_to_ascii whatever the set; so is everything when
// `charset` is empty or iconv does not know it. Outside UTF-8 no glyph is a
// byte 0x80-0x9F, whatever the set makes of it: an 8-bit terminal takes those
// for C1 controls.
GlyphTable make_glyph_table(bool utf8, const std::string& charset);

// The table of UTF-8 glyphs, made once.
const GlyphTable& utf8_glyph_table();

// A code page 437 text onto `out`, every byte as its entry in `glyphs`.
void append_glyphs(std::string& out, std::string_view cp437, const GlyphTable& glyphs);

// A UTF-8 text made of code page 437 glyphs (a line the command line built)
// onto `out` through `glyphs`: ASCII as it stands (the line's own tabs and
// line feeds among it), every other character as the entry of its code page
// 437 byte, '?' for one that has none or is no UTF-8. With the UTF-8 table
// the text is copied as it is.
void append_utf8_through_glyphs(std::string& out, std::string_view utf8, const GlyphTable& glyphs);

}  // namespace platform
