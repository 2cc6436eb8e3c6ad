/*
 * Recognizes a NETWORKID= argument and turns the text after it into a network number the host has.
 * named_network skips the prefix unchecked, so is_network_argument must have accepted the argument
 * first.
 */
#include "cli/network_argument.h"

#include <cctype>
#include <cstddef>

#include "platform/system/ascii_case.h"

namespace cli {

namespace {

constexpr const char* kPrefix = "NETWORKID=";
constexpr std::size_t kPrefixLength = 10;

}  // namespace

bool is_network_argument(const char* argument) {
    for (std::size_t i = 0; i < kPrefixLength; ++i) {
        if (argument[i] == '\0') return false;
        if (platform::ascii_upper(argument[i]) != kPrefix[i]) return false;
    }
    return true;
}

long parse_network_number(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        // Testing after each digit keeps the value at 327679 or less, which fits a long.
        if (value > 32767) return -1;   // beyond any network number: refused, never wrapped
    }
    return negative ? -value : value;
}

std::optional<std::int16_t> named_network(const char* argument, const packet::NetworkTable& networks) {
    const long number = parse_network_number(argument + kPrefixLength);
    // No digits (0), negative numbers and the -1 of a refused number all fail the first test.
    if (number < 1 || number > networks.network_count()) return std::nullopt;
    return static_cast<std::int16_t>(number);
}

}  // namespace cli
