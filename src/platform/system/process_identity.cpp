#include "platform/system/process_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {

// Field 22 of /proc/PID/stat, the start time; 0 when it cannot be read. The
// command name (field 2) may hold blanks and parentheses: the fields are
// counted from its closing parenthesis.
std::uint64_t start_time_of(std::int64_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // Through the stream, not its buffer: a process that ends between the
    // open and the read fails the read (ESRCH), which the buffer would throw.
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
    }
    return 0;
}

}  // namespace

UserIdentity current_user() {
    UserIdentity user;
    user.uid = ::getuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(user.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        user.login = found->pw_name;
    else
        user.login = std::to_string(user.uid);
    return user;
}

ProcessIdentity this_process() {
    const std::int64_t pid = ::getpid();
    return {pid, start_time_of(pid)};
}

bool process_running(const ProcessIdentity& process) {
    if (process.pid <= 0) return false;
    if (::kill(static_cast<pid_t>(process.pid), 0) != 0 && errno == ESRCH) return false;
    return start_time_of(process.pid) == process.start;
}

std::string host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace platform
