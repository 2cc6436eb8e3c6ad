// Zip entries keep DOS times: local time to two seconds.
#pragma once

#include <cstdint>

namespace ziptool {

// `seconds` as an entry would store it: local time with the seconds rounded
// down to even, given back in seconds since 1970. Comparing a file's time in
// this form with an entry's tells whether the file is newer.
std::int64_t dos_rounded(std::int64_t seconds);

}  // namespace ziptool
