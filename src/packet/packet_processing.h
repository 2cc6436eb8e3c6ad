// The life of one open packet: open, scan, view, and save without the
// messages marked deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform { class File; }

namespace packet {

extern std::string packet_name;   // upper-cased path, for the status line
extern std::int16_t changes_made;
extern std::int16_t from_zip;     // set by network mode
extern std::string zip_path;

// The name of the new packet while it is written, in the current directory.
constexpr char kPacketCopyName[] = "NETLOUPE.TMP";

void process_packet(const std::string& path);
void write_packet_copy(platform::File& packet);

// What process_packet runs between the scan and the save question:
// viewer::view_messages. Tests put a stand-in here that marks messages deleted
// and sets changes_made as a user would.
extern std::function<void(platform::File&)> view_hook;

}  // namespace packet
