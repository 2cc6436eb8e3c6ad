// The find over a whole network: every waiting packet of every node, loose
// and zipped (read out of the node's archive in memory: nothing is unpacked
// or written), searched for a pattern in the message texts, laid out as the
// viewer shows them. The screen of it is network_find_screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/network_settings.h"
#include "host/node_table.h"
#include "text/text_pattern.h"

namespace netpick {

// One text row that holds a match.
struct NetworkHit {
    std::size_t node = 0;        // index into the node table
    std::size_t packet = 0;      // index into that node's packets
    std::uint32_t message = 0;   // from 0
    std::size_t row = 0;         // the row of the text, laid out as the viewer lays it out
    std::string title;           // code page 437, without colour codes
    std::string line;            // the row, code page 437
};

struct NetworkFind {
    std::vector<NetworkHit> hits;
    std::size_t packets = 0;     // waiting packets in the network
    std::size_t searched = 0;    // those searched (all of them unless stopped)
    bool stopped = false;        // `stop` answered true
    std::vector<std::string> problems;   // packets that could not be read, or the matcher's failure
};

// How far the find is, after each packet: searched, of packets, and the hits so far.
using FindProgress = std::function<void(std::size_t searched, std::size_t packets, std::size_t hits)>;
// Asked between packets, every so many messages and inside a long match:
// true stops the find, keeping the hits found so far.
using FindStop = std::function<bool()>;

// Texts are laid out `columns` cells wide. With `threads` above 1 and a
// network of many packets, that many threads search the nodes at once;
// the hits, the progress and the looks at `stop` come as they would on one
// (a stopped find keeps the hits of the packets counted as searched).
NetworkFind find_in_network(const host::NodeTable& table, const host::NetworkSettings& settings,
                            const text::TextPattern& pattern, int columns, const FindProgress& progress,
                            const FindStop& stop, unsigned threads = 1);

}  // namespace netpick
