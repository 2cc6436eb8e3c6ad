// A run of plain characters that every match of a pattern must hold, so that
// a message text that cannot hold it is passed over without laying it out
// (text/raw_text_filter.h): most texts of a search that finds little are
// never laid out at all.
#pragma once

#include <cstdint>
#include <optional>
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

}  // namespace text
