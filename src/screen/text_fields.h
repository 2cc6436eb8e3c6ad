// Small routines for the fixed-length, blank-padded text fields of the files
// and of the screen.
#pragma once

#include <cstdint>
#include <string>

namespace screen {

char* trim_right(char* text);
char* copy_field(const char* source, char* destination, std::uint16_t n);
// The text cut or filled with `fill` to exactly n characters; a larger n
// counts as kLongestPad.
constexpr std::uint16_t kLongestPad = 254;
std::string pad_to(const char* text, char fill, std::uint16_t n);

}  // namespace screen
