/*
 * Finds the host's paths, loads its network table from them and prints a numbered line per
 * network, giving up with a status at the first step that fails.
 */
#include "cli/network_names.h"

#include <cstdio>
#include <string>

#include "cli/host_paths.h"
#include "host/config.h"
#include "packet/failure.h"
#include "packet/network_table.h"

namespace cli {

namespace {
constexpr int kUnreadable = 1;
}

int print_networks(const InspectorOutput& output) {
    const std::optional<host::HostPaths> paths = read_host_paths_or_tell(output);
    if (!paths) return kUnreadable;
    packet::NetworkTable networks;
    try {
        if (!host::read_network_table(paths->net_dir, networks))
            return report_failure(output, "Can't open " + paths->net_dir + "\\NET.0", kUnreadable);
    } catch (const packet::Failure& failure) {
        return report_failure(output, failure.message, kUnreadable);
    }
    std::string lines;
    for (std::int32_t network = 1; network <= networks.network_count(); ++network)
        lines += std::to_string(network) + '\t' + networks.name_of(network) + '\n';
    // The list goes out in one piece after everything is read; the flush brings a failed buffered
    // write to light before the status is chosen.
    if (std::fputs(lines.c_str(), output.out) < 0 || std::fflush(output.out) != 0) return report_cannot_write(output);
    return 0;
}

}  // namespace cli
