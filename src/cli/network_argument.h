// The NETWORKID=x argument, as network mode, --list NETWORKID=x and the
// scripted deletion read it: the prefix in any case, then the network's number.
#pragma once

#include <cstdint>
#include <optional>

#include "packet/network_table.h"

namespace cli {

// What an argument naming no network of the host is told.
inline constexpr const char* kBadNetworkText = "Bad NETWORKID=";

bool is_network_argument(const char* argument);

// The NETWORKID= argument's network number, or -1 when the text after the
// prefix is not a number that fits (a sign and leading blanks are allowed,
// reading stops at the first non-digit, no digits give 0).
long parse_network_number(const char* text);

// The network an argument is_network_argument takes names, when the host has
// it; nothing otherwise (kBadNetworkText).
std::optional<std::int16_t> named_network(const char* argument, const packet::NetworkTable& networks);

}  // namespace cli
