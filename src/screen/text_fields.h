// Small routines for the fixed-length, blank-padded text fields of the files
// and of the screen.
#pragma once

#include <cstdint>

namespace screen {

char* trim_right(char* text);
char* copy_field(const char* source, char* destination, std::uint16_t n);
const char* pad_to(const char* text, char fill, std::uint16_t n);

}  // namespace screen
