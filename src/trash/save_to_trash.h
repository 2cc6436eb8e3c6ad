// One save that drops messages, with the trash and the log: the dropped
// records read from the open packet and added as pending with the new
// packet's identity before it replaces the old one, marked done once it is in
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

    // For save_packet: reads the messages of `packet` marked deleted (none:
    // nothing is added) and adds them, pending, with the new packet's
    // identity. Throws packet::Failure when the trash cannot be written.
    packet::BeforeReplace before_replace(packet::OpenPacket& packet);

    // The new packet is in place: the rows are done, the log line written.
    // A trash that cannot be written now is settled by the next run.
    void replaced();
    // The new packet did not get in place (a failed rename or PKZIP): the
    // rows are settled against the disk now.
    void not_replaced();

    std::size_t trashed() const { return kept_ ? numbers_.size() : 0; }
    std::size_t dropped() const { return numbers_.size(); }

private:
    void add(packet::OpenPacket& packet, const packet::PacketIdentity& new_packet);

    TrashStore* store_;
    PacketPlace place_;
    std::string how_;
    std::vector<std::uint32_t> numbers_;
    std::optional<std::int64_t> save_id_;
    bool kept_ = false;
};

}  // namespace trash
