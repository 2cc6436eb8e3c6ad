#include "cli/packet_deletion.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/inspected_packet.h"
#include "cli/listing_writer.h"
#include "cli/list_lines.h"
#include "cli/deletion_selection.h"
#include "cli/network_argument.h"
#include "cli/network_listing.h"
#include "archive/archivers.h"
#include "archive/zipped_packet.h"
#include "packet/failure.h"
#include "packet/packet_damage.h"
#include "packet/message_record.h"
#include "packet/packet_save.h"
#include "platform/files/files.h"
#include "trash/open_trash.h"
#include "trash/save_to_trash.h"

namespace cli {

namespace {

// What became of one packet. `kept`: it failed with its changes left in
// NETLOUPE.TMP, which the next packet's save would overwrite.
enum class Outcome { done, failed, changed, kept };

// What a packet's lines tell, written once the packet is done with (nothing
// of a packet that failed).
struct PacketLines {
    std::vector<ListedMessage> messages;
    bool counted = false;   // the last line with the counts (not in a dry run)
    std::size_t deleted = 0, kept = 0;
    // A damaged packet rewritten on purpose (--force): how many of the kept
    // records are damaged, each kept byte for byte.
    std::optional<std::size_t> damaged_kept;
};

struct Deletion {
    const CommandLine& command;
    const packet::NetworkTable& networks;
    const InspectorOutput& output;
    const DeletionHooks& hooks;
    const MessageSelection& selection;
    PacketLines lines;         // the current packet's
    std::string pending;       // what goes on standard output next
    bool any_written = false;  // a JSON element has been written
    bool output_ok = true;
    // The trash, opened at the first save; why it could not be, for every
    // save after.
    std::unique_ptr<trash::TrashStore> store;
    std::optional<packet::Failure> trash_failure;
    bool trash_opened = false;
    std::string how;           // "--delete LIST" or "--delete-matching FIELD=PATTERN..."
    std::string network;       // the network and node of the packet at hand, when named by NETWORKID=x
    std::string node;
    int output_error = 0;      // errno of the write that failed
    // A node's archive read once while its packets are chosen from (read
    // again once PKZIP has changed it).
    archive::ArchiveReader archive;
    std::string kept_in_copy;   // the packet whose changes NETLOUPE.TMP holds
    bool stop_told = false;     // the packet it stopped before has been named
};

// How the trash and the log name this deletion.
std::string deletion_how(const CommandLine& command) {
    if (command.delete_list) return "--delete " + command.delete_list_text;
    std::string how = "--delete-matching";
    for (const FieldPattern& pattern : command.patterns) how += " " + pattern.given;
    return how;
}

// The trash for a save, opened once; a packet::Failure (status 1) when it
// cannot be written: the packet is then not saved.
trash::TrashStore* trash_for_save(Deletion& run) {
    if (!run.trash_opened) {
        run.trash_opened = true;
        try {
            run.store = trash::open_trash(!run.command.no_trash);
        } catch (const packet::Failure& failure) {
            run.trash_failure = failure;
        }
    }
    if (run.trash_failure) {
        packet::Failure refused = *run.trash_failure;
        refused.message += ", changes aborted.";
        throw refused;
    }
    return run.store.get();
}

trash::PacketPlace place_of(const Deletion& run, const PacketSource& source, const std::string& file) {
    trash::PacketPlace place;
    place.shown = source.shown;
    place.packet = platform::absolute_path(file);
    if (source.in_archive) {
        place.archive = platform::absolute_path(source.path);
        place.entry = source.entry;
        place.entry_index = source.index;
    }
    place.network = run.network;
    place.node = run.node;
    return place;
}

// The lines of one packet's chosen messages, read from the scanned packet
// before it is saved (the save closes it).
std::vector<ListedMessage> listed_messages(packet::OpenPacket& packet, const std::vector<std::uint32_t>& chosen,
                                           const packet::NetworkTable& networks, const platform::GlyphTable& glyphs) {
    std::vector<ListedMessage> messages;
    messages.reserve(chosen.size());
    packet::MessageHeader header;
    packet::AddressBlock address;
    for (const std::uint32_t i : chosen) {
        packet.file.seek(packet.index[i].record_start);
        packet::read_message_record(packet.file, header, address);
        messages.push_back(listed_message(i + 1, header, address, networks, glyphs));
        messages.back().damage = packet.damage.of_message(i);
    }
    return messages;
}

void write_pending(Deletion& run) {
    if (run.output_ok && !run.pending.empty()) {
        run.output_ok = std::fwrite(run.pending.data(), 1, run.pending.size(), run.output.out) == run.pending.size() &&
                        std::fflush(run.output.out) == 0;
        if (!run.output_ok) run.output_error = errno;
    }
    run.pending.clear();
}

void begin_element(Deletion& run) {
    run.pending += run.any_written ? ",\n" : "[\n";
    run.any_written = true;
}

// The counts of a packet whose deleted marks are set.
void add_counts(PacketLines& lines, const packet::OpenPacket& packet) {
    lines.counted = true;
    lines.deleted = 0;
    std::size_t damaged_kept = 0;
    for (std::uint32_t i = 0; i < packet.message_count(); ++i) {
        if (packet.index[i].deleted) ++lines.deleted;
        else if (packet.damage.message_damaged(i)) ++damaged_kept;
    }
    lines.kept = packet.message_count() - lines.deleted;
    if (!packet.damage.empty()) lines.damaged_kept = damaged_kept;
}

// How the lines of a packet named on the command line begin: with the packet
// as it was named (a network's lead with the columns of --list NETWORKID=x).
LeadingColumns leading_for(const std::string& shown) {
    LeadingColumns leading{shown + '\t', "\"packet\":"};
    append_json_string(leading.json, shown);
    leading.json += ',';
    return leading;
}

// The packet's lines onto the output.
void write_lines(Deletion& run, const LeadingColumns& leading) {
    for (const ListedMessage& message : run.lines.messages) {
        if (run.command.json) {
            begin_element(run);
            append_json_object(run.pending, message, leading.json);
        } else {
            run.pending += leading.tab;
            append_tab_line(run.pending, message);
        }
    }
    if (run.lines.counted) {
        const std::string deleted = std::to_string(run.lines.deleted), kept = std::to_string(run.lines.kept);
        if (run.command.json) {
            begin_element(run);
            run.pending += "{" + leading.json + "\"deleted\":" + deleted + ",\"kept\":" + kept;
            if (run.lines.damaged_kept) run.pending += ",\"damaged_kept\":" + std::to_string(*run.lines.damaged_kept);
            run.pending += "}";
        } else {
            run.pending += leading.tab + deleted + " deleted\t" + kept + " kept";
            if (run.lines.damaged_kept) run.pending += "\t" + std::to_string(*run.lines.damaged_kept) + " damaged kept";
            run.pending += "\n";
        }
    }
    write_pending(run);
}

Outcome report(const Deletion& run, const std::string& text, Outcome outcome = Outcome::failed) {
    report_failure(run.output, text, kDeletionFailed);
    return outcome;
}

Outcome report(const Deletion& run, const packet::Failure& failure) {
    switch (failure.kind) {
        case packet::FailureKind::packet_changed: return report(run, failure.message, Outcome::changed);
        case packet::FailureKind::copy_kept: return report(run, failure.message, Outcome::kept);
        default: return report(run, failure.message);
    }
}

// Opens and scans the packet, choosing as it reads. Nothing, with the
// failure reported, when it cannot be read or the choice cannot be made.
std::optional<std::vector<std::uint32_t>> scan_and_choose(Deletion& run, packet::OpenPacket& packet,
                                                          const PacketSource& source) {
    MessageChooser chooser(run.selection, run.networks);
    std::string problem = open_and_scan(packet, source, &chooser, true, &run.archive);
    if (!problem.empty()) {
        report(run, problem);
        return std::nullopt;
    }
    // A damaged packet (or a file that is no packet at all) is rewritten
    // only on purpose.
    if (!packet.damage.empty() && !run.command.force) {
        report(run, packet::damaged_packet_text(source.shown, packet.damage) +
                        ", not changed (--force rewrites it, its damaged records kept as they are)");
        return std::nullopt;
    }
    std::optional<std::vector<std::uint32_t>> chosen = chooser.chosen(packet, problem);
    if (!chosen) report(run, problem);
    return chosen;
}

// Saves the scanned packet without the chosen messages; the lines of those
// messages go out once it is saved.
// The dropped records go into the trash before the packet is replaced; a
// trash that cannot be written leaves the packet as it was.
Outcome save_without(Deletion& run, packet::OpenPacket& packet, const std::vector<std::uint32_t>& chosen,
                     const std::string& file, trash::SaveToTrash& saving) {
    const std::vector<ListedMessage> messages = listed_messages(packet, chosen, run.networks, *run.output.glyphs);
    for (const std::uint32_t i : chosen) packet.index[i].deleted = 1;
    packet.changed = true;
    if (run.hooks.before_save) run.hooks.before_save(file);
    packet::ProgressReport silent;
    try {
        packet::save_packet(packet, silent, saving.hooks(packet));
    } catch (const packet::Failure&) {
        saving.not_replaced();
        throw;
    }
    run.lines.messages = messages;
    add_counts(run.lines, packet);
    return Outcome::done;
}

// A zipped packet: chosen from the archive in memory first, so that nothing
// is unpacked when nothing goes; then unpacked into the current directory,
// chosen again from the copy (what is saved is what is read), saved, and
// put back with PKZIP.EXE. The archive is not updated when another program
// changed it since the copy was unpacked.
Outcome delete_zipped(Deletion& run, const PacketSource& source, std::size_t chosen_in_memory) {
    if (chosen_in_memory == 0) return Outcome::done;
    const std::string& name = source.entry;
    if (name.find_first_of("/\\") != std::string::npos)
        return report(run, "Can't edit " + source.shown + ": the entry's name has a folder in it");
    packet::ZipOrigin origin{source.path, source.index};
    std::string reason;
    switch (archive::unpack_packet(origin, name, archive::run_archiver, reason)) {
        case archive::Unpacked::yes:
            break;
        case archive::Unpacked::name_taken:
            return report(run, "Can't edit " + source.shown + ": there is already a file named " + name +
                                   " in the current directory");
        case archive::Unpacked::not_started:
            return report(run, std::string("Error running PKUNZIP (") + std::strerror(errno) + ")");
        case archive::Unpacked::failed:
            return report(run, "PKUNZIP could not unpack " + name + (reason.empty() ? "" : " (" + reason + ")"));
    }

    // From here the unpacked copy is ours: it goes unless it is the only one
    // holding saved changes.
    packet::OpenPacket packet;
    packet.zip = origin;
    const PacketSource copy{source.shown, name, false, {}, -1};
    std::optional<std::vector<std::uint32_t>> chosen;
    std::optional<trash::SaveToTrash> saving;
    try {
        chosen = scan_and_choose(run, packet, copy);
        if (!chosen) {
            packet.file.close();
            platform::remove_file(name);
            return Outcome::failed;
        }
        if (chosen->empty()) {
            packet.file.close();
            platform::remove_file(name);
            add_counts(run.lines, packet);
            return Outcome::done;
        }
        saving.emplace(trash_for_save(run), place_of(run, source, name), run.how);
        save_without(run, packet, *chosen, name, *saving);
    } catch (const packet::Failure& failure) {
        // Not saved: the copy is the archive's entry as it was.
        packet.file.close();
        platform::remove_file(name);
        return report(run, failure);
    }

    const std::optional<platform::FileStamp> archive_now = platform::file_stamp(source.path);
    if (!origin.archive_stamp || !archive_now || !archive_now->unchanged_since(*origin.archive_stamp)) {
        platform::remove_file(name);
        saving->not_replaced();
        return report(run, packet::changed_by_another_program(source.shown));
    }
    try {
        archive::return_to_archive(origin, name, true, true, archive::run_archiver);
        saving->replaced();
    } catch (const packet::Failure& failure) {
        saving->archive_not_updated();
        std::string text = failure.message;
        if (platform::file_exists(name) && text.find("changes kept in") == std::string::npos)
            text += ", changes kept in " + name;
        return report(run, text);
    }
    return Outcome::done;
}

Outcome delete_from(Deletion& run, const PacketSource& source) {
    std::optional<std::vector<std::uint32_t>> chosen;
    {
        packet::OpenPacket packet;
        chosen = scan_and_choose(run, packet, source);
        if (!chosen) return Outcome::failed;
        if (run.command.dry_run) {
            run.lines.messages = listed_messages(packet, *chosen, run.networks, *run.output.glyphs);
            return Outcome::done;
        }
        if (chosen->empty()) {
            add_counts(run.lines, packet);
            return Outcome::done;
        }
        if (!source.in_archive) {
            try {
                trash::SaveToTrash saving(trash_for_save(run), place_of(run, source, source.path), run.how);
                const Outcome outcome = save_without(run, packet, *chosen, source.path, saving);
                saving.replaced();
                return outcome;
            } catch (const packet::Failure& failure) {
                return report(run, failure);
            }
        }
    }
    return delete_zipped(run, source, chosen->size());
}

Outcome delete_guarded(Deletion& run, const PacketSource& source, const LeadingColumns& leading) {
    // What the packet store cannot go on from is named with the packet, as
    // --list names it; the other packets are still handled.
    run.lines = PacketLines{};
    Outcome outcome;
    try {
        outcome = delete_from(run, source);
    } catch (const packet::Failure& failure) {
        outcome = report(run, unreadable_text(source.shown, failure));
    } catch (const std::bad_alloc& no_room) {
        outcome = report(run, unreadable_text(source.shown, no_room));
    }
    if (outcome != Outcome::done) run.lines = PacketLines{};
    write_lines(run, leading);
    if (outcome == Outcome::kept) run.kept_in_copy = source.shown;
    return outcome;
}

// Once a packet's changes are kept in NETLOUPE.TMP, no other packet is
// saved: its save would put another packet there. The next one is named.
bool stopped_before(Deletion& run, const std::string& next) {
    if (run.kept_in_copy.empty()) return false;
    if (!run.stop_told)
        report(run, "Stopped before " + next + ": NETLOUPE.TMP holds the changes of " + run.kept_in_copy +
                        ", which another save would overwrite");
    run.stop_told = true;
    return true;
}

}  // namespace

int run_deletion(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output,
                 const DeletionHooks& hooks) {
    MessageSelection selection;
    std::string problem;
    if (!selection.prepare(command, problem)) return report_failure(output, problem, kDeletionBadUsage);

    // A network the host does not have is refused before any packet is read.
    for (const std::string& argument : command.packets) {
        if (is_network_argument(argument.c_str()) && !named_network(argument.c_str(), networks))
            return report_failure(output, kBadNetworkText, kDeletionBadUsage);
    }

    Deletion run{command, networks, output, hooks, selection, {}, {}, false, true, {}, {}, false,
                 deletion_how(command), {}, {}, {}, {}, {}};
    bool failed = false, changed = false;
    const auto count = [&](Outcome outcome) {
        failed |= outcome == Outcome::failed || outcome == Outcome::kept;
        changed |= outcome == Outcome::changed;
        return outcome == Outcome::done || outcome == Outcome::changed ? Visited::read : Visited::failed;
    };
    for (const std::string& argument : command.packets) {
        if (stopped_before(run, argument)) break;
        if (is_network_argument(argument.c_str())) {
            const std::optional<std::int16_t> network = named_network(argument.c_str(), networks);
            run.network = network ? networks.name_of(*network) : "";
            const int status = visit_waiting_packets(argument, networks, output, [&](const WaitingPacket& waiting) {
                if (stopped_before(run, waiting.source.shown)) return Visited::stop;
                run.node = std::to_string(waiting.columns.node);
                return count(delete_guarded(run, waiting.source, leading_columns(waiting.columns)));
            });
            run.network.clear();
            run.node.clear();
            if (status == kDeletionBadUsage) return status;
            failed |= status != 0;
            continue;
        }
        const PacketSource source = packet_source(argument, problem);
        if (!problem.empty()) {
            count(report(run, problem));
            continue;
        }
        count(delete_guarded(run, source, leading_for(argument)));
    }
    if (command.json) run.pending += run.any_written ? "\n]\n" : "[]\n";
    write_pending(run);
    // The deletions stand whether or not their report could be written: the
    // status says that something failed, the line what it was.
    if (!run.output_ok)
        return report_failure(output,
                              "can't write the report (" + std::string(std::strerror(run.output_error)) + ")" +
                                  (command.dry_run ? "; nothing was changed" : "; the deletions were saved all the same"),
                              kDeletionFailed);
    if (failed) return kDeletionFailed;
    return changed ? kDeletionChanged : kDeletionDone;
}

}  // namespace cli
