// How each code page 437 byte goes out to the terminal, made once when the
// terminal is opened: as UTF-8, or through the locale's own character set.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

using GlyphTable = std::array<std::string, 256>;

// With `utf8`, every glyph as UTF-8. Otherwise through `charset` (a locale's
// codeset, as nl_langinfo(CODESET) names it) by iconv with transliteration
// in the user's locale: a glyph the set has is itself (ü, ß, °, ½ in
// ISO-8859-1), one it lacks the first character of its transliteration that
// is not a blank ("ue" gives u, "+-" gives +), else '?'. A cell is one
// column, so only a character of one byte counts. Frames and shades are the
// ASCII stand-ins of cp437_to_ascii whatever the set; so is everything when
// `charset` is empty or iconv does not know it.
GlyphTable make_glyph_table(bool utf8, const std::string& charset);

}  // namespace platform
