// `netloupe --restore ID... [--to PACKET] [--dry-run] [--force]`: trashed
// messages put back at the end of the packet they were deleted from (or of
// PACKET, made when missing), through the save every deletion takes: the
// locks, the check that no other program changed the packet, the archivers
// for a zipped one. The rows are marked as going back, with the identity of
// the packet that will hold them, before it replaces the old one, and leave
// the trash once it is in place; so a kill at any moment never leaves a
// message both in the packet and in the trash, nor in neither.
#pragma once

#include "cli/command_line.h"
#include "cli/inspector_output.h"
#include "cli/packet_deletion.h"

namespace cli {

// Runs a restore request. One line per message ("ID<TAB>PACKET<TAB>N", N
// its number there) and one per packet with the count; every packet is
// handled even when one fails. Status 0, 1 when a record or packet could not
// be read or written (or was refused: a damaged record or packet without
// --force, an archive that is gone), else 2 when a packet was changed by
// another program meanwhile (nothing written to it); 255 when the output
// cannot be written. `hooks.before_save` is called with the file about to be
// replaced.
int run_restore(const CommandLine& command, const InspectorOutput& output, const DeletionHooks& hooks = {});

}  // namespace cli
