// A packet inside a node's archive, edited as a file: unpacked with
// PKUNZIP.EXE into the current directory, and after a save put back with
// PKZIP.EXE -u and its unpacked copy removed. Nothing here draws: the viewer's
// session and the command line each hand the way they run an archiver.
#pragma once

#include <string>

#include "archive/archivers.h"
#include "packet/open_packet.h"

namespace archive {

enum class Unpacked {
    yes,           // the packet is in the current directory under `name`
    name_taken,    // a file of that name was already there: left alone, nothing unpacked
    not_started,   // PKUNZIP.EXE could not be started (errno says why)
    failed,        // PKUNZIP.EXE ran but left no packet
};

// Unpacks the entry `name` of the archive (at origin.entry_index when known)
// into the current directory under `name`, and notes in `origin` the archive
// as it was then. A file of that name already there is never touched, and
// never taken for the unpacked copy. PKUNZIP's own last line of failure goes
// into `reason`.
Unpacked unpack_packet(packet::ZipOrigin& origin, const std::string& name, const ArchiverRun& run,
                       std::string& reason);

// Puts the unpacked packet `file` back into its archive when `update` (the
// packet was changed), then removes the unpacked copy. Throws packet::Failure
// with "Error running PKZIP (REASON)" when PKZIP.EXE cannot be started, and
// with "PKZIP could not update ARCHIVE, changes kept in FILE (PKZIP'S LINE)"
// when `saved` changes could not go back: the copy, the only one holding them,
// is kept. An archive that another program changed since the packet was
// unpacked (origin.archive_stamp) is not updated: saved changes are kept in
// the copy likewise ("... was changed by another program ..."), unsaved ones
// need not go back. PKZIP that fails after its archive already holds the
// file (killed after its rename) is told so, the copy removed.
void return_to_archive(const packet::ZipOrigin& origin, const std::string& file, bool update, bool saved,
                       const ArchiverRun& run);

}  // namespace archive
