// The host's node status file STATUS.NET and the node table built from it.
#pragma once

#include <cstdint>

#include "host/network_settings.h"
#include "host/node_table.h"

namespace host {

constexpr std::size_t kStatusRecordSize = 42;

// One entry per node of the settings, in their order, with the totals and
// the last contact of the first matching STATUS.NET record and the node's
// waiting packets. Throws packet::Failure when STATUS.NET or a node's
// archive cannot be opened.
NodeTable load_node_table(const NetworkSettings& settings);

}  // namespace host
