#include "trash/save_to_trash.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "packet/message_record.h"
#include "platform/system/process_identity.h"
#include "platform/system/system.h"
#include "trash/deletion_log.h"
#include "trash/trash_place.h"

namespace trash {

namespace {

// "NAME #USER @NODE" as the lister shows a sender, "" for no recipient.
std::string party(const char* name, std::uint32_t user, const char* node, bool always) {
    if (!always && name[0] == '\0') return {};
    std::string text = name;
    if (user != 0) text += " #" + std::to_string(static_cast<std::int32_t>(user));
    return text + " @" + node;
}

// Where record i ends: where the next one starts, or (the last) where its
// text ends, the end of the file when the text runs past it; as the save
// copies it.
std::int64_t record_end(const packet::OpenPacket& packet, std::size_t i, const packet::MessageHeader& header) {
    if (i + 1 < packet.index.size()) return packet.index[i + 1].record_start;
    return std::min<std::int64_t>(packet.index[i].text_start + header.text_length, packet.length);
}

[[noreturn]] void cannot_read(const packet::OpenPacket& packet) {
    packet::fail("Can't read " + packet.path + " (" + std::strerror(errno != 0 ? errno : EIO) +
                     ") for the trash",
                 1, packet::FailureKind::trash_unwritable);
}

DroppedMessage dropped_message(packet::OpenPacket& packet, std::size_t i) {
    const packet::IndexEntry& entry = packet.index[i];
    packet::MessageHeader header;
    errno = 0;
    // A record ends where the next starts: one read takes it whole. Only the
    // last one's header is read first, for where its text ends.
    std::int64_t end = 0;
    if (i + 1 < packet.index.size()) {
        end = packet.index[i + 1].record_start;
    } else {
        std::uint8_t head[packet::kHeaderSize];
        if (packet.file.read_at(entry.record_start, head, sizeof head) != sizeof head) cannot_read(packet);
        packet::decode_header(head, header);
        end = record_end(packet, i, header);
    }
    DroppedMessage message;
    message.number = static_cast<std::uint32_t>(i + 1);
    message.record.resize(static_cast<std::size_t>(std::max<std::int64_t>(end - entry.record_start, 0)));
    if (packet.file.read_at(entry.record_start, message.record.data(), message.record.size()) != message.record.size())
        cannot_read(packet);
    if (message.record.size() < packet::kHeaderSize) cannot_read(packet);
    packet::decode_header(reinterpret_cast<const std::uint8_t*>(message.record.data()), header);

    // The block lies between the list and the text.
    const std::size_t block = packet::kHeaderSize + std::size_t{header.dist_count} * packet::kDistEntrySize;
    packet::AddressBlock address;
    if (block <= message.record.size())
        packet::parse_address_block(reinterpret_cast<const std::uint8_t*>(message.record.data()) + block,
                                    std::min(message.record.size() - block, packet::kAddressBlockMax), header.subtype,
                                    address);
    message.from = party(address.from_name, header.from_user, address.from_node, true);
    message.to = party(address.to_name, header.to_user, address.to_node, false);
    message.title = address.title;
    message.date = address.date_text;
    return message;
}

}  // namespace

SaveToTrash::SaveToTrash(TrashStore* store, PacketPlace place, std::string how)
    : store_(store), place_(std::move(place)), how_(std::move(how)) {}

packet::BeforeReplace SaveToTrash::before_replace(packet::OpenPacket& packet) {
    return [this, &packet](const packet::PacketIdentity& new_packet) { add(packet, new_packet); };
}

void SaveToTrash::add(packet::OpenPacket& packet, const packet::PacketIdentity& new_packet) {
    numbers_.clear();
    for (std::size_t i = 0; i < packet.index.size(); ++i)
        if (packet.index[i].deleted) numbers_.push_back(static_cast<std::uint32_t>(i + 1));
    if (store_ == nullptr || numbers_.empty()) return;

    TrashedSave save;
    save.place = place_;
    save.how = how_;
    save.deleted_at = platform::now_seconds();
    const platform::UserIdentity user = platform::current_user();
    save.uid = user.uid;
    save.user = user.login;
    save.new_packet = new_packet;
    save.old_size = packet.length;
    save.messages.reserve(numbers_.size());
    for (const std::uint32_t number : numbers_) save.messages.push_back(dropped_message(packet, number - 1));
    save_id_ = store_->add_pending(save, trash_days());
}

void SaveToTrash::replaced() {
    if (numbers_.empty()) return;
    if (save_id_) {
        try {
            store_->mark_done(*save_id_);
        } catch (const packet::Failure&) {
            // Still pending: the next run finds the new packet and settles it.
        }
        kept_ = true;
    }
    const platform::UserIdentity user = platform::current_user();
    log_deletion({user.login, user.uid, place_.shown, numbers_, how_, kept_ ? store_->path() : std::string()});
}

void SaveToTrash::not_replaced() {
    if (!save_id_) return;
    try {
        store_->settle(packet_on_disk, *save_id_);
    } catch (const packet::Failure&) {
        // Left pending for the next run.
    }
    save_id_.reset();
    numbers_.clear();
}

}  // namespace trash
