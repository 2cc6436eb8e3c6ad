#include "screen/text_fields.h"

#include <cstring>

namespace screen {

char* trim_right(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    text[n] = '\0';
    return text;
}

char* copy_field(const char* source, char* destination, std::uint16_t n) {
    // Stops at a NUL, which ends a field early, and so never reads past a
    // shorter string handed in as the source.
    std::size_t i = 0;
    for (; i < n && source[i] != '\0'; ++i) destination[i] = source[i];
    destination[i] = '\0';
    return trim_right(destination);
}

std::string pad_to(const char* text, char fill, std::uint16_t n) {
    if (n > kLongestPad) n = kLongestPad;
    std::string padded(text, strnlen(text, n));
    padded.resize(n, fill);
    return padded;
}

}  // namespace screen
