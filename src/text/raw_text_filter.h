// Whether a message text could lay out into a row that holds a pattern's
// literal (text/required_literal.h), told from its raw bytes in a pass much
// cheaper than laying it out: a search that finds little passes over most
// texts this way, colour codes and escape sequences or not.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "text/required_literal.h"

namespace text {

class RawTextFilter {
public:
    explicit RawTextFilter(const RequiredLiteral& literal);

    // False only when no row that laying out `raw_text` gives (text/text_rows.h)
    // can hold the literal. The rows of a text that only colours (colour codes,
    // ESC [ ... m), drops bytes and ends lines by CR LF are pieces of its
    // glyphs in order, so the literal must lie in the glyphs once those bytes
    // are taken out; where they were taken out, the two glyphs that meet must
    // be neighbours in the literal. Any other text (cursor moves, backspaces,
    // lone CR or LF, erases) may put its glyphs anywhere: it is passed over
    // only when some character of the literal, blanks aside, is not among them.
    bool may_hold(std::span<const std::uint8_t> raw_text) const;
    // Whether a line as it is matched (UTF-8) holds the literal.
    bool line_may_hold(std::string_view utf8_line) const {
        return bytes_.empty() ||
               holds_literal({reinterpret_cast<const std::uint8_t*>(utf8_line.data()), utf8_line.size()});
    }

private:
    bool holds_literal(std::span<const std::uint8_t> raw) const;
    bool joins_may_hold(std::span<const std::uint8_t> raw) const;
    bool characters_present(std::span<const std::uint8_t> raw) const;

    std::string bytes_;        // the literal, at most 64 characters of it
    bool ignore_case_ = false;
    // For each byte, as the glyph it shows in a row: bit k set when character
    // k of the literal is that glyph (in either case, where case is ignored).
    std::array<std::uint64_t, 256> places_{};
    std::uint64_t needed_ = 0;   // the characters that only a glyph can give (not blanks)
    // Bytes of 0x20 and above whose glyph is a character of the literal other
    // than the byte itself (byte 255 shows as a blank).
    std::string aliases_;
    // Up to two of the literal's characters that are rare in most texts and
    // that no other byte shows: a text without either cannot hold it.
    std::string rare_;
};

}  // namespace text
