// platform/system/ owns what both other halves of the platform layer and the
// program need of the process itself: the environment, the clocks, free
// memory, the executable's place, running a child program, and ASCII case.
//
// Environment, clock, memory and child programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

std::optional<std::string> get_env(const char* name);

// Calendar time in seconds since 1970.
std::int64_t now_seconds();

// Milliseconds of a clock that never jumps (for waits and throttles); safe to
// call from a signal handler.
std::int64_t monotonic_ms();

struct LocalDate {
    int year;    // e.g. 2026
    int month;   // 1-12
    int day;     // 1-31
};
LocalDate local_date(std::int64_t seconds);

// A time in seconds since 1970 as ISO 8601 in UTC: "1995-03-07T13:05:08Z"
// (years 0 to 9999); the append form adds it to `out`.
std::string utc_iso8601(std::int64_t seconds);
void append_utc_iso8601(std::string& out, std::int64_t seconds);

// The system's available memory in bytes (MemAvailable).
std::uint64_t free_memory();

// The processors this process may run on (its affinity, as taskset sets
// it), at least 1: how many threads a search is worth.
unsigned usable_processors();

// The directory that holds the running executable (through /proc/self/exe,
// so links to it are resolved); empty when it cannot be told.
std::string executable_directory();

// The directories PATH names, in order. An empty entry names none: the
// current directory is searched only when PATH names it (for example as
// "."), so a file planted in a work directory is never run by accident.
std::vector<std::string> path_directories();

// `relative` taken from `directory`: "/usr/bin" and "../libexec/netloupe" give
// "/usr/bin/../libexec/netloupe".
std::string join_path(const std::string& directory, const std::string& relative);

// Runs `program` with `args` (no shell) and waits for it. The program is looked
// for in `directories`, in order; a name with a slash is used as it is.
// Returns the child's exit status, or -1 with errno set when it cannot be
// found or started. With `error_line` the child's standard error is caught
// instead of shown, and its last line that is not empty (control characters
// as '?', at most 200 characters) goes there: the reason a failing archiver
// gives, for the program's own message.
int run_program(const std::string& program, const std::vector<std::string>& directories,
                const std::vector<std::string>& args, std::string* error_line = nullptr);

// The last line of `output` that is not empty, as run_program gives it.
std::string last_line_of(const std::string& output);

}  // namespace platform
