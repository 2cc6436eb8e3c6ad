// The program's one way of giving up: a red box, a key, and the end of the
// program with a status. The end goes through the program's normal return
// path: fatal_error throws FatalExit, which the entry catches and turns into
// the exit status, so that nothing calls exit() deep inside.
#pragma once

#include <cstdint>

namespace screen {

struct FatalExit {
    int status;
};

[[noreturn]] void fatal_error(const char* message, std::int16_t status);

// printf-style formatting into one static 512-byte buffer (valid until the next call).
const char* format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace screen
