// --networks: the host's networks, one line each, for scripts and the bash
// completion of NETWORKID=.
#pragma once

#include "cli/inspector_output.h"

namespace cli {

// "N\tNAME" for each network NET.0 names, through VBBS and SYSPATHS.CFG.
// Status 0; 1 when the host or its NET.0 cannot be read (one line, and how
// to name the host when SYSPATHS.CFG is missing); 255 when the output cannot
// be written.
int print_networks(const InspectorOutput& output);

}  // namespace cli
