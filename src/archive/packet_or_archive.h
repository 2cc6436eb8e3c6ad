// A file named as a packet that is a zip archive instead (a node's archive
// named without :ENTRY): read as a packet it would show garbage, and saved as
// one every packet in it would be lost. The packet store refuses it when it
// opens a packet, whichever layer asked.
#pragma once

#include <string>

#include "platform/files/files.h"

namespace archive {

// Whether `file` starts with a zip signature (a local header, the end record
// of an empty archive, or the marker of a split one) and opens as an archive.
// The file's position is left where it was.
bool holds_zip_archive(platform::File& file);

// Throws packet::Failure "SHOWN is a zip archive; name a packet in it as
// ARCHIVE:ENTRY" (status 255, FailureKind::not_a_packet) when `file`, given
// as the packet `shown`, holds a zip archive.
void refuse_zip_archive(platform::File& file, const std::string& shown);

}  // namespace archive
