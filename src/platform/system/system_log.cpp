/*
 * Sends one line to the system log in one of two ways. The environment is read at each call: if it
 * names a socket, the line goes there as a datagram built here, and failures are reported;
 * otherwise the C library's syslog takes it and the result is true.
 */
#include "platform/system/system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/system/system.h"

namespace platform {

namespace {

bool send_to_socket(const std::string& socket_path, const std::string& line) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, so one exactly as long as the array is refused
    // too.
    if (socket_path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const std::string datagram =
        "<" + std::to_string(LOG_USER | LOG_NOTICE) + ">netloupe[" + std::to_string(::getpid()) + "]: " + line;
    const ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
                                  sizeof address);
    ::close(fd);
    return sent == static_cast<ssize_t>(datagram.size());
}

}  // namespace

bool send_system_log(const std::string& line) {
    if (const std::optional<std::string> socket_path = get_env(kSystemLogSocketVariable))
        return send_to_socket(*socket_path, line);
    ::openlog("netloupe", LOG_PID, LOG_USER);
    ::syslog(LOG_NOTICE, "%s", line.c_str());
    ::closelog();
    return true;
}

}  // namespace platform
