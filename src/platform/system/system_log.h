// The system log: one line per event, ident "netloupe", facility user.
#pragma once

#include <string>

namespace platform {

// The environment variable that aims the log at a Unix datagram socket of
// the caller's choice instead of the system's (tests own such a socket; a
// machine without a syslog daemon has no /dev/log at all).
inline constexpr char kSystemLogSocketVariable[] = "NETLOUPE_SYSLOG_SOCKET";

// Sends `line` at the notice level: through syslog(3), or, when
// NETLOUPE_SYSLOG_SOCKET names a socket, as one datagram in the form syslog
// sends ("<13>netloupe[PID]: LINE"). False when that socket takes nothing;
// syslog(3) itself reports nothing.
bool send_system_log(const std::string& line);

}  // namespace platform
