#include "platform/system/process_identity.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sstream>
#include <vector>

namespace platform {

namespace {

// The text of /proc/PID/stat; nothing when it cannot be read. Read with the
// system's calls: a stream would throw on a failed read.
std::optional<std::string> stat_text(std::int64_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// Field 22 of /proc/PID/stat, the start time; nothing when it cannot be read.
// The command name (field 2) may hold blanks and parentheses: the fields are
// counted from its closing parenthesis.
std::optional<std::uint64_t> start_time_of(std::int64_t pid) {
    const std::optional<std::string> text = stat_text(pid);
    if (!text) return std::nullopt;
    const std::size_t close = text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text->substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
    }
    return std::nullopt;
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
    return {pid, start_time_of(pid).value_or(0)};
}

bool process_running(const ProcessIdentity& process) {
    if (process.pid <= 0) return false;
    if (::kill(static_cast<pid_t>(process.pid), 0) != 0 && errno == ESRCH) return false;
    // A process there whose start cannot be read may be the one: what it is
    // doing is left to it.
    const std::optional<std::uint64_t> start = start_time_of(process.pid);
    return !start || *start == process.start;
}

std::string host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace platform
