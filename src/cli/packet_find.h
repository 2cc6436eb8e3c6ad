// `netloupe --find PATTERN [--field F]... PACKET...`: the lines of messages
// that a pattern matches, as grep gives them, over packet files, entries of
// node archives (ARCHIVE:ENTRY) and every packet waiting in a network
// (NETWORKID=x). Read only: a loose packet is read a chunk at a time, zipped
// ones out of their archive, and nothing is ever written.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/inspector_output.h"
#include "packet/network_table.h"

namespace cli {

struct FindParameters {
    std::string pattern;              // code page 437, as the viewer's find takes it
    std::vector<MatchField> fields;   // none: from, to, title and text
    bool count_only = false;          // -c: one line per packet that has matches, with their count
    bool files_only = false;          // -l: one line per packet that has matches
    bool json = false;                // one JSON array instead of lines
    std::vector<std::string> packets; // files, ARCHIVE:ENTRY or NETWORKID=x, in order
};

FindParameters find_parameters(const CommandLine& command);

// Status as grep's: 0 when a line matched, 1 when none did, 2 when a packet
// (or a network's files) could not be read, each named on the error output,
// the others still searched. 255 for a pattern PCRE2 refuses, a network the
// host does not have, or an output that cannot be written.
//
// Each line (tab-separated) names where the message is: the packet as given
// (a file or ARCHIVE:ENTRY), or for a network's packets the node, the packet
// and the node's archive (empty for a loose one), as --list NETWORKID=x leads
// its lines; then the message number (from 1), the field and the matching
// line: a from or to address or the title as --list shows it, or a row of the
// text as --show lays it out.
int find_in_packets(const FindParameters& find, const packet::NetworkTable& networks, const InspectorOutput& output);

}  // namespace cli
