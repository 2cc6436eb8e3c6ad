// trash/ owns the trash: the one SQLite file that keeps every message a save
// dropped, byte for byte, with where it was, who dropped it, when and how;
// the settling of a save's rows against the packet on disk; the line each
// deletion writes to the system log. It never writes a packet or an archive
// (the packet store and the archivers do, and call it before and after), and
// never draws or reads the command line: its failures are packet::Failure
// values for the layer above to show.
//
// The store. A save's rows are committed (synced) as pending, with the
// sizes of the old packet and of the new one they belong to, before that
// packet replaces the old one, and marked done once it is in place (the
// rename, or PKZIP for a zipped packet). A pending save is settled later
// against the disk by the packet's size, which a save that drops messages
// always makes smaller: the new size there, done; the old one still there,
// dropped (the messages are still in it). Only done rows are listed and restored. A restore goes the
// same way round: its rows are marked as going back, with the identity of
// the packet that will hold them, before that packet is replaced, and leave
// the trash once it is in place; settled later, the new packet there, they
// go; otherwise they are in the trash again (a message is never lost, and
// never in both places but when another program changed the packet as well). SQLite's own locks
// share the file between programs (WAL, full sync, a busy timeout).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "packet/failure.h"
#include "packet/packet_identity.h"

struct sqlite3;

namespace trash {

// Where messages were when they were dropped.
struct PacketPlace {
    std::string shown;          // the packet as the user named it (ARCHIVE:ENTRY for a zipped one)
    std::string packet;         // the packet file, an absolute Linux path (the unpacked copy for a zipped one)
    std::string archive;        // a zipped packet's archive, absolute; empty otherwise
    std::string entry;          // its entry's name
    std::int32_t entry_index = -1;
    std::string network;        // the network's name, when known
    std::string node;           // the node's number, when known
};

// One dropped message.
struct DroppedMessage {
    std::uint32_t number = 0;   // its number in the packet then, from 1
    std::string from, to, title, date;
    std::string record;         // header, list, strings and text, as they stood
};

// One save's rows, as they are added.
struct TrashedSave {
    PacketPlace place;
    std::string how;            // "viewer", "--delete LIST", "--delete-matching FIELD=PATTERN..."
    std::int64_t deleted_at = 0;   // seconds since 1970
    std::uint32_t uid = 0;
    std::string user;
    packet::PacketIdentity new_packet;   // the packet's size once the save put it in place (no CRC: 0)
    std::int64_t old_size = 0;           // what it was before
    std::vector<DroppedMessage> messages;
};

// One row, as listed.
struct TrashedMessage {
    std::int64_t id = 0;
    std::int64_t save_id = 0;
    PacketPlace place;
    std::string how;
    std::int64_t deleted_at = 0;
    std::uint32_t uid = 0;
    std::string user;
    DroppedMessage message;   // `record` filled only by get()
};

// A restore under way: the packet the records go back into, what it is once
// they are there, and what it was before (-1: it is made by the restore).
struct RestoreTarget {
    PacketPlace place;
    packet::PacketIdentity new_packet;
    std::int64_t old_size = -1;
};

// A pending save as settling sees it.
struct PendingSave {
    std::int64_t id = 0;
    PacketPlace place;
    packet::PacketIdentity new_packet;
    std::int64_t old_size = 0;
};

// What is under a pending save's packet now: nothing when it is gone or
// cannot be read. For a zipped packet, the identities of the archive's
// entries of that name.
using PacketProbe = std::function<std::vector<packet::PacketIdentity>(const PacketPlace& place)>;

class TrashStore {
public:
    // How long a save waits for another program writing the trash.
    static constexpr int kBusyTimeoutMs = 10000;

    TrashStore() = default;
    ~TrashStore();
    TrashStore(const TrashStore&) = delete;
    TrashStore& operator=(const TrashStore&) = delete;

    // Opens the trash at `path` (a Linux path), making it (mode 0600, its
    // missing folders 0700) when missing. The failure names the file and the
    // reason (no space, read-only, locked past the wait, not a database).
    // `busy_ms`: how long a write waits for another program's (the default
    // is the program's; tests wait less).
    std::optional<packet::Failure> open(const std::string& path, int busy_ms = kBusyTimeoutMs);
    const std::string& path() const { return path_; }

    // The calls below throw packet::Failure when the trash cannot be read or
    // written.

    // Adds the save's rows as pending, committed and synced, and drops rows
    // older than `keep_days` days (0: none). The save's id.
    std::int64_t add_pending(const TrashedSave& save, std::int64_t keep_days);
    void mark_done(std::int64_t save_id);
    // Removes a save's rows: its packet was not replaced.
    void drop(std::int64_t save_id);
    // Settles the pending saves of programs no longer running (and `only`,
    // when given, whoever made it) against the packets on disk.
    void settle(const PacketProbe& probe, std::optional<std::int64_t> only = std::nullopt);

    // Marks the rows `message_ids` as being restored into `target`,
    // committed and synced before the packet is replaced; they are listed no
    // more. The restore's id. Throws packet::Failure when a row is gone or
    // already being restored by another program.
    std::int64_t begin_restore(const RestoreTarget& target, const std::vector<std::int64_t>& message_ids);
    // The packet holds them now: the rows leave the trash.
    void finish_restore(std::int64_t restore_id);
    // The packet did not take them: the rows are in the trash again.
    void cancel_restore(std::int64_t restore_id);
    // Settles one restore of this program against the packet on disk, as a
    // later run settles those of programs no longer running.
    void settle_restore(const PacketProbe& probe, std::int64_t restore_id);

    // The done rows, newest first, without their records.
    std::vector<TrashedMessage> list();
    // One done row with its record.
    std::optional<TrashedMessage> get(std::int64_t id);
    // Removes the rows with these ids; how many there were.
    std::size_t remove(const std::vector<std::int64_t>& ids);
    // Removes the rows deleted before `before` (seconds since 1970); how many.
    std::size_t purge_before(std::int64_t before);

private:
    [[noreturn]] void fail_with_database(const char* doing) const;
    void execute(const char* sql, const char* doing);
    void without_sync(const std::function<void()>& step);
    std::int64_t schema_version();
    std::vector<PendingSave> pending_in(const char* sql, std::optional<std::int64_t> only);
    std::vector<PendingSave> pending_saves(std::optional<std::int64_t> only);
    std::vector<PendingSave> pending_restores(std::optional<std::int64_t> only);
    void settle_one(const PendingSave& save, const PacketProbe& probe);
    void settle_one_restore(const PendingSave& restore, const PacketProbe& probe);

    sqlite3* db_ = nullptr;
    std::string path_;
};

// The probe of the packets on disk: a loose packet's file, a zipped
// packet's entries in its archive.
std::vector<packet::PacketIdentity> packet_on_disk(const PacketPlace& place);

}  // namespace trash
