/*
 * Puts trashed messages back at the end of packets, whether plain files, new files or entries of
 * an archive. run_restore looks up every ID, groups the rows into one Target per packet, and hands
 * each to restore_target, which picks the way to write it. Each way first marks the rows in the
 * trash with begin_restore, then puts the packet in place, and only then lets finish remove the
 * rows; on failure the mark is settled or cancelled instead. The Restore object is shared by all
 * targets and gathers the output lines. Each target ends in an Outcome, and these are combined
 * into the exit status.
 */
#include "cli/trash_restore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_member.h"
#include "archive/archivers.h"
#include "archive/zipped_packet.h"
#include "cli/inspected_packet.h"
#include "cli/trash_commands.h"
#include "cli/trashed_record.h"
#include "packet/failure.h"
#include "packet/packet_damage.h"
#include "packet/packet_identity.h"
#include "packet/packet_save.h"
#include "platform/files/disk_sync.h"
#include "platform/files/files.h"
#include "platform/files/new_file.h"
#include "trash/trash_store.h"

namespace cli {

namespace {

// run_restore turns these into the exit status. `changed` is kept apart from `failed` for packets
// that another program touched meanwhile.
enum class Outcome { done, failed, changed };

// One packet the messages go back into, and the messages, in the order
// they were trashed.
struct Target {
    PacketSource source;           // where it lies now
    bool may_make = false;         // --to PACKET: made when missing
    trash::PacketPlace place;      // for the trash: where the restore writes
    std::vector<trash::TrashedMessage> rows;
    std::string problem;           // why it cannot be restored into, found before anything is read
};

// Lives for one run_restore call and holds references to what that call owns. `lines` is filled by
// add_lines and emptied by run_restore after each target.
struct Restore {
    const CommandLine& command;
    const InspectorOutput& output;
    const DeletionHooks& hooks;
    trash::TrashStore& store;
    std::string lines;             // what goes on standard output
};

// Hands the outcome back so that a caller can report and return in one statement. The status given
// to report_failure is not what the program exits with; that is worked out from the outcomes at
// the end.
Outcome report(const Restore& run, const std::string& text, Outcome outcome = Outcome::failed) {
    report_failure(run.output, text, kTrashFailed);
    return outcome;
}

Outcome report(const Restore& run, const packet::Failure& failure) {
    return report(run, failure.message,
                  failure.kind == packet::FailureKind::packet_changed ? Outcome::changed : Outcome::failed);
}

// Walks the rows in the same order as records_of, so the IDs marked in the trash are those of the
// records written.
std::vector<std::int64_t> ids_of(const Target& target) {
    std::vector<std::int64_t> ids;
    for (const trash::TrashedMessage& row : target.rows) ids.push_back(row.id);
    return ids;
}

std::string records_of(const Target& target) {
    std::string bytes;
    for (const trash::TrashedMessage& row : target.rows) bytes += row.message.record;
    return bytes;
}

// The lines of a target whose messages become numbers `first` on.
void add_lines(Restore& run, const Target& target, std::uint32_t first) {
    // With `first` 11 and rows 3 and 7, the lines give message 3 the number 11 and message 7 the
    // number 12, then the packet with a count of 2.
    std::uint32_t number = first;
    for (const trash::TrashedMessage& row : target.rows)
        run.lines += std::to_string(row.id) + '\t' + target.source.shown + '\t' + std::to_string(number++) + '\n';
    run.lines += target.source.shown + '\t' + std::to_string(target.rows.size()) +
                 (run.command.dry_run ? " to restore\n" : " restored\n");
}

// The packet a row was deleted from, as it lies now.
Target own_target(const trash::TrashedMessage& row) {
    // Only finds out where the packet lies now. Trouble goes into `problem` and is reported when
    // the target's turn comes, so other packets are still handled.
    Target target;
    target.place = row.place;
    if (row.place.archive.empty()) {
        // -1 stands for no entry index, as this is a plain file.
        target.source = {row.place.packet, row.place.packet, false, {}, -1};
        if (!platform::file_exists(row.place.packet))
            target.problem = row.place.packet + " is gone, nothing restored into it (--to PACKET restores elsewhere)";
        return target;
    }
    const std::string shown = row.place.archive + ":" + row.place.entry;
    target.source = {shown, row.place.archive, true, row.place.entry, -1};
    if (!platform::file_exists(row.place.archive)) {
        target.problem = "The archive " + row.place.archive + " is gone, nothing restored into " + shown;
        return target;
    }
    std::string problem;
    // The entry is looked up by name in the archive as it is now; the index stored with the row is
    // not relied on. Only a single match is taken: with none or several there is no telling where
    // the messages belong.
    const std::optional<std::vector<std::int32_t>> places =
        archive::archive_entries_named(row.place.archive, row.place.entry, problem);
    if (!places) target.problem = "Can't access " + row.place.archive + " (" + problem + ")";
    else if (places->empty()) target.problem = row.place.archive + " holds no entry " + row.place.entry + " any more";
    else if (places->size() > 1) target.problem = row.place.archive + " holds more than one entry named " + row.place.entry;
    else target.source.index = places->front();
    return target;
}

// The packet --to names.
Target named_target(const std::string& argument) {
    Target target;
    target.may_make = true;
    target.source = packet_source(argument, target.problem);
    // `place` stays unfilled here, which is harmless because restore_target stops at a set
    // problem.
    if (!target.problem.empty()) return target;
    // place.packet is left out on purpose: the code that writes the packet fills it in, since for
    // a zipped one it is the unpacked copy.
    target.place.shown = argument;
    if (target.source.in_archive) {
        // Made absolute because the trash keeps it, and a later run that settles the restore may
        // start in another directory.
        target.place.archive = platform::absolute_path(target.source.path);
        target.place.entry = target.source.entry;
        target.place.entry_index = target.source.index;
    }
    return target;
}

// A damaged packet would take the records into its own last one: only on purpose.
std::optional<Outcome> refuse_damaged(const Restore& run, const packet::OpenPacket& packet, const Target& target) {
    // No value means go on; a value is the outcome of a refusal that has already been reported.
    if (packet.damage.empty() || run.command.force) return std::nullopt;
    return report(run, packet::damaged_packet_text(target.source.shown, packet.damage) +
                           ", nothing restored into it (--force restores into it all the same)");
}

// The rows leave the trash: the packet holds them.
void finish(Restore& run, std::int64_t restore_id) {
    // A failure here does not alter the outcome: the packet already holds the messages, so the
    // target still counts as restored.
    try {
        run.store.finish_restore(restore_id);
    } catch (const packet::Failure&) {
        // The next run finds the packet on disk and settles the rows.
    }
}

// The packet did not take them (a failed rename or PKZIP): settled now
// against the disk.
void settle(Restore& run, std::int64_t restore_id) {
    // Swallows its own failure so that callers can go on to report the error that brought them
    // here.
    try {
        run.store.settle_restore(trash::packet_on_disk, restore_id);
    } catch (const packet::Failure&) {
        // Left for the next run to settle.
    }
}

// Saves `packet` with the records at its end; the rows are marked as going
// back before it replaces the old one. The restore's id.
std::int64_t save_with_records(Restore& run, packet::OpenPacket& packet, const Target& target, const std::string& file,
                               trash::PacketPlace place) {
    // The path of the file really written: the packet itself, or for a zipped one the copy
    // unpacked into the current directory.
    place.packet = platform::absolute_path(file);
    // Set only once the rows are marked. If the save fails before that, it stays empty and there
    // is nothing to settle.
    std::optional<std::int64_t> restore_id;
    const std::vector<std::int64_t> ids = ids_of(target);
    // Taken before the save, while the packet still has its old length.
    const std::int64_t old_size = packet.length;
    // save_packet calls this when the new packet is ready but the old one is still in place. The
    // mark therefore already carries the new packet's identity when the swap happens, and a run
    // after a kill can tell which of the two is on disk.
    const packet::BeforeReplace before_replace = [&](const packet::PacketIdentity& new_packet) {
        restore_id = run.store.begin_restore({place, new_packet, old_size}, ids);
    };
    if (run.hooks.before_save) run.hooks.before_save(file);
    packet::ProgressReport silent;
    try {
        packet::save_packet(packet, silent, before_replace, records_of(target));
    } catch (const packet::Failure&) {
        if (restore_id) settle(run, *restore_id);
        // Rethrows the save's failure, not one from settling, so the caller reports the real
        // cause.
        throw;
    }
    // Relies on save_packet having called before_replace whenever it returns normally.
    return *restore_id;
}

Outcome restore_into_file(Restore& run, const Target& target) {
    packet::OpenPacket packet;
    const std::string problem = open_and_scan(packet, target.source, nullptr, true);
    if (!problem.empty()) return report(run, problem);
    if (const auto refused = refuse_damaged(run, packet, target)) return *refused;
    // Counted before the save adds the records: a packet of 10 messages gives the first restored
    // one number 11.
    const std::uint32_t first = packet.message_count() + 1;
    // A dry run has opened, scanned and checked the packet like a real one; only the save and the
    // change to the trash are left out.
    if (!run.command.dry_run) finish(run, save_with_records(run, packet, target, target.source.path, target.place));
    add_lines(run, target, first);
    return Outcome::done;
}

// --to a packet that is not there: made whole under a name of its own and
// linked in, never over a file another program made meanwhile.
Outcome restore_into_new_file(Restore& run, const Target& target) {
    if (run.command.dry_run) {
        // The packet will hold nothing but these rows, so numbering starts at 1.
        add_lines(run, target, 1);
        return Outcome::done;
    }
    const std::string path = platform::absolute_path(target.source.path);
    const std::string records = records_of(target);
    platform::NewFile file;
    // The steps stop at the first that fails, so errno still belongs to it. The file is synced
    // before the rows are marked, so the mark never describes bytes that have not reached the
    // disk.
    if (!file.create_beside(path) || !file.file().write(records.data(), records.size()) || !file.sync())
        return report(run, "Can't write " + target.source.shown + " (" + std::strerror(errno) + "), nothing restored");
    // The identity is worked out from the records in memory, which are exactly the bytes just
    // written.
    const std::optional<packet::PacketIdentity> identity =
        packet::identity_of_bytes(static_cast<std::int64_t>(records.size()),
                                  [&records](std::int64_t offset, void* buffer, std::size_t n) {
                                      const std::size_t from = static_cast<std::size_t>(offset);
                                      // The last piece may be short: of 1000 bytes, a read of 512
                                      // at offset 900 gets 100. The offset must not lie past the
                                      // end, or this unsigned subtraction would wrap.
                                      const std::size_t got = std::min(n, records.size() - from);
                                      std::memcpy(buffer, records.data() + from, got);
                                      return got;
                                  });
    trash::PacketPlace place = target.place;
    place.packet = path;
    // Marked before the link gives the file its name. The old size of -1 says that there was no
    // packet here before.
    const std::int64_t restore_id = run.store.begin_restore({place, *identity, -1}, ids_of(target));
    if (run.hooks.before_save) run.hooks.before_save(target.source.path);
    // Linking fails when the name already exists, where a rename would replace the other file;
    // that is how a packet made meanwhile is left alone.
    if (!file.link_as(path)) {
        // Kept at once, as the trash call below may overwrite errno.
        const int error = errno;
        // Cancelled rather than settled: the link was not made, so there is no need to look at the
        // disk to know that the rows stay in the trash.
        run.store.cancel_restore(restore_id);
        if (error == EEXIST)
            return report(run, "Packet " + target.source.shown + " was made by another program meanwhile, nothing restored",
                          Outcome::changed);
        return report(run, "Can't write " + target.source.shown + " (" + std::strerror(error) + "), nothing restored");
    }
    // The new name must reach the disk before finish drops the rows; the other way round, a power
    // cut could lose both the packet and the trashed copies.
    platform::sync_directory(platform::directory_holding(path));
    finish(run, restore_id);
    add_lines(run, target, 1);
    return Outcome::done;
}

// A zipped packet: looked into in memory first (a dry run, or a damaged
// packet, unpacks nothing); then unpacked into the current directory, saved
// with the records and put back with PKZIP.EXE, unless another program
// changed the archive meanwhile.
Outcome restore_into_zipped(Restore& run, const Target& target) {
    std::uint32_t first = 0;
    {
        // Opened in a block of its own, so this view of the entry is gone before the archive is
        // unpacked.
        packet::OpenPacket packet;
        const std::string problem = open_and_scan(packet, target.source, nullptr, true);
        if (!problem.empty()) return report(run, problem);
        if (const auto refused = refuse_damaged(run, packet, target)) return *refused;
        first = packet.message_count() + 1;
    }
    if (run.command.dry_run) {
        add_lines(run, target, first);
        return Outcome::done;
    }
    const std::string& shown = target.source.shown;
    const std::string& name = target.source.entry;
    // The copy is unpacked, saved and removed by this bare name in the current directory, which
    // would not work with a folder in it. Both kinds of slash are looked for.
    if (name.find_first_of("/\\") != std::string::npos)
        return report(run, "Can't edit " + shown + ": the entry's name has a folder in it");
    packet::ZipOrigin origin{target.source.path, target.source.index};
    std::string reason;
    switch (archive::unpack_packet(origin, name, archive::run_archiver, reason)) {
        case archive::Unpacked::yes: break;
        case archive::Unpacked::name_taken:
            return report(run, "Can't edit " + shown + ": there is already a file named " + name +
                                   " in the current directory");
        case archive::Unpacked::not_started:
            return report(run, std::string("Error running PKUNZIP (") + std::strerror(errno) + ")");
        case archive::Unpacked::failed:
            return report(run, "PKUNZIP could not unpack " + name + (reason.empty() ? "" : " (" + reason + ")"));
    }

    trash::PacketPlace place = target.place;
    place.archive = platform::absolute_path(target.source.path);
    // Entry and index come from where the packet was found just now; those trashed with the row
    // may no longer fit the archive.
    place.entry = name;
    place.entry_index = target.source.index;
    std::int64_t restore_id = 0;
    {
        packet::OpenPacket packet;
        packet.zip = origin;
        // Shown under the archive's name in messages but read from the unpacked file, hence marked
        // as not in an archive.
        const PacketSource copy{shown, name, false, {}, -1};
        try {
            const std::string problem = open_and_scan(packet, copy, nullptr, true);
            if (!problem.empty()) {
                // Each way out of this block without a save closes and removes the copy; left
                // behind, it would make the next attempt stop at name_taken.
                packet.file.close();
                platform::remove_file(name);
                return report(run, problem);
            }
            if (const auto refused = refuse_damaged(run, packet, target)) {
                packet.file.close();
                platform::remove_file(name);
                return *refused;
            }
            // Counted again from the unpacked copy, as that is the packet the records are added
            // to.
            first = packet.message_count() + 1;
            restore_id = save_with_records(run, packet, target, name, place);
        } catch (const packet::Failure& failure) {
            // Not saved: the copy is the archive's entry as it was.
            packet.file.close();
            // The trash needs nothing here: save_with_records has already settled any mark before
            // it lets the failure through.
            platform::remove_file(name);
            return report(run, failure);
        }
    }
    // The last look before the archive is rewritten. An archive that has vanished, or one with no
    // earlier stamp to compare with, is treated as changed.
    const std::optional<platform::FileStamp> archive_now = platform::file_stamp(target.source.path);
    if (!origin.archive_stamp || !archive_now || !archive_now->unchanged_since(*origin.archive_stamp)) {
        // The records got only as far as the copy, so the copy goes and the mark is settled
        // against the disk.
        platform::remove_file(name);
        settle(run, restore_id);
        return report(run, packet::changed_by_another_program(shown));
    }
    try {
        archive::return_to_archive(origin, name, true, true, archive::run_archiver);
    } catch (const packet::Failure& failure) {
        // Saving the copy marked the rows, but the archive may not have taken it, so the mark is
        // settled before the failure is reported.
        settle(run, restore_id);
        std::string text = failure.message;
        // The copy may now be the only file with the restored messages, so the user is told its
        // name, unless the failure's text already says so.
        if (platform::file_exists(name) && text.find("changes kept in") == std::string::npos)
            text += ", changes kept in " + name;
        return report(run, text);
    }
    // Only now, with the archive updated, may the rows leave the trash; a saved copy alone is not
    // enough.
    finish(run, restore_id);
    add_lines(run, target, first);
    return Outcome::done;
}

// Turns whatever goes wrong with one packet into an outcome, so that run_restore can go on to the
// next.
Outcome restore_target(Restore& run, Target& target) {
    if (!target.problem.empty()) return report(run, target.problem);
    // One damaged record holds back the whole target, before its packet is opened, so the packet
    // never gets only some of its messages.
    if (!run.command.force)
        for (const trash::TrashedMessage& row : target.rows)
            if (!record_is_sound(row.message.record))
                return report(run, trashed_name(row.id) + " is damaged, nothing restored into " + target.source.shown +
                                       " (--force restores it as it is)");
    try {
        if (target.source.in_archive) return restore_into_zipped(run, target);
        // Only a packet named with --to may be made. One that its rows came from must still exist,
        // and own_target has set a problem if it did not.
        if (target.may_make && !platform::file_exists(target.source.path)) return restore_into_new_file(run, target);
        return restore_into_file(run, target);
    } catch (const packet::Failure& failure) {
        return report(run, failure);
    }
}

}  // namespace

int run_restore(const CommandLine& command, const InspectorOutput& output, const DeletionHooks& hooks) {
    std::unique_ptr<trash::TrashStore> store;
    std::vector<trash::TrashedMessage> rows;
    try {
        store = open_trash_for_commands();
        std::vector<std::int64_t> ids = command.trash_ids;
        // Sorted and freed of duplicates: 7 3 7 becomes 3 7, so a message named twice is put back
        // once and the records follow the order of their IDs.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        // Every ID is looked up before anything is written.
        for (const std::int64_t id : ids) {
            // Without a trash, the first ID already ends the run here.
            std::optional<trash::TrashedMessage> row = store ? store->get(id) : std::nullopt;
            if (!row)
                return report_failure(output,
                                      "The trash holds no message " + std::to_string(id) +
                                          " (netloupe --trash lists them), nothing restored",
                                      kTrashFailed);
            rows.push_back(std::move(*row));
        }
    } catch (const packet::Failure& failure) {
        return report_failure(output, failure.message, kTrashFailed);
    }

    // The packets in the order their first message was trashed.
    std::vector<Target> targets;
    // Maps a packet's key to its index in `targets`. An index stays right when the vector grows,
    // where a pointer would not.
    std::map<std::string, std::size_t> by_place;
    for (trash::TrashedMessage& row : rows) {
        // With --to every row gets the same empty key and so one target. Otherwise archive, entry
        // and, for plain files only, the packet's path make the key, so rows of one archive entry
        // come together whatever packet path they carry.
        const std::string key = command.restore_to ? std::string() : row.place.archive + '\n' + row.place.entry + '\n' +
                                                                         (row.place.archive.empty() ? row.place.packet : "");
        // targets.size() is read before the push below, so a new key gets the index its Target is
        // about to take.
        auto [found, added] = by_place.try_emplace(key, targets.size());
        // Built once per packet, from its first row, and before that row is moved away on the next
        // line.
        if (added) targets.push_back(command.restore_to ? named_target(*command.restore_to) : own_target(row));
        targets[found->second].rows.push_back(std::move(row));
    }

    Restore run{command, output, hooks, *store, {}};
    bool failed = false, changed = false;
    for (Target& target : targets) {
        const Outcome outcome = restore_target(run, target);
        // Noted rather than returned, so one bad packet does not keep the others from being
        // restored.
        failed |= outcome == Outcome::failed;
        changed |= outcome == Outcome::changed;
        // Written and flushed after each packet, so what was restored is on record before the next
        // packet is touched.
        if (!run.lines.empty()) {
            if (std::fwrite(run.lines.data(), 1, run.lines.size(), output.out) != run.lines.size() ||
                std::fflush(output.out) != 0) {
                report_cannot_write(output);
                // The remaining packets are not tried, since their results could not be told to
                // anyone.
                return kTrashBadUsage;
            }
            run.lines.clear();
        }
    }
    // A failure outranks a change: one packet of each kind gives status 1, and 2 means that
    // nothing worse than a change happened.
    if (failed) return kTrashFailed;
    return changed ? kTrashChanged : kTrashDone;
}

}  // namespace cli
