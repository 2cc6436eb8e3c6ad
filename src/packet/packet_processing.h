// The life of one open packet: open, scan, view, and save without the
// messages marked deleted.
#pragma once

#include <cstdint>
#include <string>

namespace platform { class File; }

namespace packet {

extern std::string packet_name;   // upper-cased path, for the status line
extern std::int16_t changes_made;
extern std::int16_t from_zip;     // set by network mode
extern std::string zip_path;

void process_packet(const std::string& path);
void write_packet_copy(platform::File& packet);

}  // namespace packet
