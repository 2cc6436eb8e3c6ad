// Numbers typed by the user or stored as text in a record (node numbers).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace viewer {

// Reads `text` as the C library's atol does: leading blanks, then a sign,
// then digits up to the first other character; no digits give 0. A number
// that does not fit in 32 bits (signed) gives nothing, so that it can never
// wrap round into a value in range.
std::optional<std::int32_t> read_decimal_number(std::string_view text);

}  // namespace viewer
