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

struct LocalDate {
    int year;    // e.g. 2026
    int month;   // 1-12
    int day;     // 1-31
};
LocalDate local_date(std::int64_t seconds);

// The system's available memory in bytes (MemAvailable).
std::uint64_t free_memory();

// The directory that holds the running executable.
std::string executable_directory();

// Runs `program` with `args` (no shell) and waits for it. The program is looked
// for in the directories of PATH, then in the executable's own directory; a
// name with a slash is used as it is. Returns the child's exit status, or -1
// with errno set when it cannot be found or started.
int run_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace platform
