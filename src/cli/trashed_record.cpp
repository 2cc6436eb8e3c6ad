/*
 * Finds the trash for a command and turns a kept record back into a scanned packet. The record's
 * bytes go into an in-memory file, and a packet scan builds the index and the damage list that
 * record_is_sound then judges. A trash that cannot be reached is thrown as a failure, while a
 * record that cannot be opened comes back as false with a text.
 */
#include "cli/trashed_record.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "packet/packet_scan.h"
#include "platform/files/files.h"
#include "trash/open_trash.h"
#include "trash/trash_place.h"

namespace cli {

std::unique_ptr<trash::TrashStore> open_trash_for_commands() {
    const trash::TrashPlace place = trash::trash_place();
    switch (place.kind) {
        case trash::TrashPlace::Kind::off:
            // packet::fail throws, so neither failing case runs on into the next one and no break
            // is needed.
            packet::fail("There is no trash (NETLOUPE_TRASH=off)", 1, packet::FailureKind::trash_unwritable);
        case trash::TrashPlace::Kind::unnamed:
            packet::fail(trash::kNoTrashNamedText, 1, packet::FailureKind::trash_unwritable);
        case trash::TrashPlace::Kind::file:
            break;
    }
    // Looking into the trash makes none.
    if (platform::name_kind(place.path) == platform::NameKind::none) return nullptr;
    return trash::open_trash(true);
}

bool open_trashed_record(packet::OpenPacket& packet, const std::string& record, const std::string& name,
                         std::string& problem, packet::RecordObserver* observer) {
    const std::vector<std::uint8_t> bytes(record.begin(), record.end());
    if (!packet.file.open_memory(name, bytes)) {
        problem = "Can't read " + name + " (" + std::strerror(errno) + ")";
        return false;
    }
    packet.path = name;
    packet.length = static_cast<std::int64_t>(bytes.size());
    if (const std::optional<platform::FileStamp> stamp = packet.file.stamp()) packet.opened = *stamp;
    packet::ProgressReport silent;
    if (packet.length > 0) packet::scan_packet(packet, silent, observer);
    return true;
}

bool record_is_sound(const std::string& record) {
    packet::OpenPacket packet;
    std::string problem;
    // Two messages run together fail here even when both are undamaged.
    return open_trashed_record(packet, record, "record", problem) && packet.message_count() == 1 &&
           packet.damage.empty();
}

std::string trashed_name(std::int64_t id) { return "trash message " + std::to_string(id); }

}  // namespace cli
