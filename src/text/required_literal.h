// A run of plain characters that every match of a pattern must hold, so that
// a message text whose bytes do not hold it is passed over without laying it
// out: most texts of a search that finds little are never laid out at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text {

struct RequiredLiteral {
    std::string bytes;          // printable ASCII, as the text's bytes hold it
    bool ignore_case = false;   // ASCII letters in either case
};

// The longest run of ASCII characters that every match of `cp437_pattern`
// holds in one piece, or nothing when the pattern is too involved to tell
// (alternatives, groups, escapes of letters other than \d \w \s \b and
// their capitals, character classes with POSIX names). Errs towards nothing.
std::optional<RequiredLiteral> required_literal(std::string_view cp437_pattern, bool ignore_case);

// False only when no row that laying out `raw_text` gives (text/text_rows.h)
// can hold the literal: the text holds no control byte but CR LF line ends
// (no colour code, escape, tab, backspace or lone CR or LF that could move or
// drop characters) and not the literal itself. True otherwise.
bool raw_text_may_hold(const RequiredLiteral& literal, std::span<const std::uint8_t> raw_text);

}  // namespace text
