// The program's one way of giving up: a red box, a key, and the end of the
// program with a status. The end goes through the program's normal return
// path: fatal_error throws FatalExit, which the entry catches and turns into
// the exit status, so that nothing calls exit() deep inside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

struct FatalExit {
    int status;
};

[[noreturn]] void fatal_error(std::string_view message, std::int16_t status);

// printf-style formatting, cut to 511 characters.
std::string format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace screen
