// The packet that is open: its file, its message index and what the user
// changed. One value, handed by reference to the scan, the viewer and the save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "packet/message_index.h"
#include "packet/packet_damage.h"
#include "platform/files/files.h"

namespace packet {

// Where a packet unpacked from a node's zip archive goes back to.
struct ZipOrigin {
    std::string archive_path;   // the node's archive (a DOS path)
    std::int32_t entry_index = -1;   // the entry's place in it (see PKUNZIP's -#), -1 when not known
    // The archive as it was when the packet was unpacked: one that another
    // program changed meanwhile is not updated.
    std::optional<platform::FileStamp> archive_stamp{};
};

struct OpenPacket {
    platform::File file;
    MessageIndex index;             // one entry per message, in packet order
    PacketDamage damage;            // what the scan found wrong, in file order
    std::int64_t length = 0;        // bytes in the file when it was opened
    platform::FileStamp opened;     // the file as it was opened, to see whether another program changed it
    std::string path;               // as given (a DOS path), for messages
    std::string name;               // the path upper-cased, for the status line
    bool changed = false;           // a deleted mark was flipped
    std::optional<ZipOrigin> zip;   // set when the packet came out of an archive

    std::uint32_t message_count() const { return static_cast<std::uint32_t>(index.size()); }
};

}  // namespace packet
