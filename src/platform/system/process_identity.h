// Who runs the program, and which process it is.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct UserIdentity {
    std::uint32_t uid = 0;
    std::string login;   // the user database's name, else the number
};
UserIdentity current_user();

// A process told apart from a later one that got the same number: its id and
// the time it started (in clock ticks since boot, as /proc gives it).
struct ProcessIdentity {
    std::int64_t pid = 0;
    std::uint64_t start = 0;
};
ProcessIdentity this_process();
// Whether that very process still runs on this machine.
bool process_running(const ProcessIdentity& process);

// This machine's name, for records that outlive the process.
std::string host_name();

}  // namespace platform
