/*
 * Locates SYSPATHS.CFG from the VBBS prefix and reads the host's folders; on failure it writes the
 * path and then the hint line, flushed, and returns nothing.
 */
#include "cli/host_paths.h"

#include <cstdio>
#include <string>

namespace cli {

std::optional<host::HostPaths> read_host_paths_or_tell(const InspectorOutput& output) {
    host::HostPaths paths;
    const std::string sys_paths = host::sys_paths_path(host::vbbs_prefix());
    if (host::read_host_paths(sys_paths, paths)) return paths;
    report_failure(output, "Can't open " + sys_paths, 1);
    std::fprintf(output.errors, "%s\n", host::no_host_line().c_str());
    std::fflush(output.errors);
    return std::nullopt;
}

}  // namespace cli
