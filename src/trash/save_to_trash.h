// One save that drops messages, with the trash and the log: the dropped
// records read from the open packet and added as pending with the new
// packet's size, beside the copy and before it replaces the old one, marked done once it is in
// place, and one line to the system log. Without a store (NETLOUPE_TRASH=off,
// --no-trash) only the log line is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packet/open_packet.h"
#include "packet/packet_save.h"
#include "trash/trash_store.h"

namespace trash {

class SaveToTrash {
public:
    // `store` may be null; it must outlive this.
    SaveToTrash(TrashStore* store, PacketPlace place, std::string how);

    // For save_packet, beside its copy: reads the messages of `packet`
    // marked deleted (none: nothing is added) and adds them, pending, with
    // the new packet's size. Throws packet::Failure when the trash cannot be
    // written.
    packet::ReplaceHooks hooks(packet::OpenPacket& packet);

    // The new packet is in place: the rows are done, the log line written.
    // A trash that cannot be written now is settled by the next run.
    void replaced();
    // The save did not replace the packet (it failed or was refused before
    // its rename, or the archive was not given to PKZIP): the rows go, the
    // messages are where they were.
    void not_replaced();
    // PKZIP failed to put the saved packet into its archive: the rows are
    // settled against the archive on disk now.
    void archive_not_updated();

    std::size_t trashed() const { return kept_ ? numbers_.size() : 0; }
    std::size_t dropped() const { return numbers_.size(); }

private:
    void add(packet::OpenPacket& packet, std::int64_t new_size);

    TrashStore* store_;
    PacketPlace place_;
    std::string how_;
    std::vector<std::uint32_t> numbers_;
    std::optional<std::int64_t> save_id_;
    bool kept_ = false;
};

}  // namespace trash
