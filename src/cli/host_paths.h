// The host's folders for a command-line request that reads the host's
// networks (NETWORKID=x, --networks, --nodes).
#pragma once

#include <optional>

#include "cli/inspector_output.h"
#include "host/config.h"

namespace cli {

// SYSPATHS.CFG's folders, found through VBBS as the full-screen program finds
// them; nothing when it cannot be read, which is told on the error output
// ("Can't open PATH") with the line that says how to name the host.
std::optional<host::HostPaths> read_host_paths_or_tell(const InspectorOutput& output);

}  // namespace cli
