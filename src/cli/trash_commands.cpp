/*
 * Carries out the requests that look into or thin out the trash: listing, showing one message,
 * exporting records and purging old ones. run_trash picks the handler; each opens the trash
 * itself, takes a null store as an empty trash, and returns a kTrash status. Listing streams rows
 * through TrashFilter, which must be prepared before it judges a row, while showing and exporting
 * fetch their rows through rows_of, which reports a missing ID itself. Text goes out either as
 * UTF-8 lines turned into the output's character set or as bytes written unchanged, and both ways
 * flush so that a failed write is noticed.
 */
#include "cli/trash_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/deletion_selection.h"
#include "cli/list_lines.h"
#include "cli/show_message.h"
#include "cli/trashed_record.h"
#include "packet/failure.h"
#include "packet/message_record.h"
#include "platform/system/system.h"
#include "platform/terminal/cp437.h"
#include "text/text_pattern.h"
#include "text/text_rows.h"
#include "trash/trash_store.h"

namespace cli {

namespace {

// 24 * 60 * 60. Its 64-bit type makes a count of days times it a 64-bit product even when the
// count is a plain int.
constexpr std::int64_t kSecondsPerDay = 86400;

// Bytes as they stand (a message laid out in the output's glyphs, a packet).
bool write_out(const InspectorOutput& output, const std::string& text) {
    // fwrite may only fill the stream's buffer, so a full disk can first show up in fflush; both
    // must succeed before the caller reports success.
    return std::fwrite(text.data(), 1, text.size(), output.out) == text.size() && std::fflush(output.out) == 0;
}

// Lines made in UTF-8, in the output's character set.
bool write_listed(const InspectorOutput& output, const std::string& lines) {
    return write_lines(output, lines) && std::fflush(output.out) == 0;
}

// A name the program was given (a path, a login, an option's text) in one
// cell of a line: a control character would break the line, so it shows as '?'.
std::string one_line(const std::string& text) {
    std::string shown = text;
    // The cast matters: where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass
    // for a control character. Bytes from 0x80 up stay as they are, so accented letters survive.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

// A text of the packet (code page 437) as --list shows it.
std::string packet_text(const std::string& cp437) { return platform::cp437_text_to_utf8(without_colour_codes(cp437)); }

std::string when(std::int64_t seconds) {
    std::string text;
    platform::append_utc_iso8601(text, seconds);
    return text;
}

// id, when, who, how, where, from, to, title.
void append_row_line(std::string& out, const trash::TrashedMessage& row) {
    // Tabs separate the fields, so the user, the way of deletion and the place go through
    // one_line: a tab inside a path would otherwise shift the columns after it.
    out += std::to_string(row.id) + '\t' + when(row.deleted_at) + '\t' + one_line(row.user) + '\t' +
           one_line(row.how) + '\t' + one_line(row.place.shown) + '\t' + packet_text(row.message.from) + '\t' +
           packet_text(row.message.to) + '\t' + packet_text(row.message.title) + '\n';
}

// Starts with the comma, so the object must already hold a member; append_row_json writes the id
// by hand for that reason. The name goes out unescaped and must be a plain literal, while the
// value is escaped.
void append_member(std::string& out, const char* name, const std::string& utf8) {
    out += ",\"";
    out += name;
    out += "\":";
    append_json_string(out, utf8);
}

void append_row_json(std::string& out, const trash::TrashedMessage& row) {
    out += "{\"id\":" + std::to_string(row.id);
    append_member(out, "deleted_at", when(row.deleted_at));
    // Names go in whole here, unlike in append_row_line: JSON escaping can carry a control
    // character, so one_line is not needed.
    append_member(out, "user", row.user);
    out += ",\"uid\":" + std::to_string(row.uid);
    append_member(out, "how", row.how);
    append_member(out, "packet", row.place.shown);
    append_member(out, "file", row.place.packet);
    append_member(out, "archive", row.place.archive);
    append_member(out, "entry", row.place.entry);
    append_member(out, "network", row.place.network);
    append_member(out, "node", row.place.node);
    out += ",\"number\":" + std::to_string(row.message.number);
    append_member(out, "from", packet_text(row.message.from));
    append_member(out, "to", packet_text(row.message.to));
    append_member(out, "title", packet_text(row.message.title));
    append_member(out, "date_text", packet_text(row.message.date));
    out += "}";
}

// Every filter of --trash, compiled once: each must match.
class TrashFilter {
public:
    bool prepare(const CommandLine& command, std::string& problem) {
        for (const FieldPattern& pattern : command.patterns) {
            // Each pattern gets a selection of its own, and passes() asks every one of them in
            // turn; that is what makes several patterns narrow the list together.
            CommandLine one;
            one.patterns = {pattern};
            auto selection = std::make_unique<MessageSelection>();
            if (!selection->prepare(one, problem)) {
                // The selection words its errors for the option it was written for. That option's
                // name is 17 characters long, so exactly the prefix is swapped and the rest of the
                // text stays.
                if (problem.rfind("--delete-matching", 0) == 0) problem.replace(0, 17, "--trash");
                return false;
            }
            messages_.push_back(std::move(selection));
        }
        for (const PlacePattern& given : command.place_patterns) {
            // Held by pointer, so a compiled pattern keeps its address while the vector grows.
            auto place = std::make_unique<Place>();
            place->node = given.node;
            if (!place->pattern.compile(given.pattern)) {
                // The offset counts from 0 and people count from 1: an error at offset 4 is
                // reported as character 5.
                problem = "--trash " + std::string(given.node ? "node" : "packet") + "=: " +
                          place->pattern.error_text() + " at character " +
                          std::to_string(place->pattern.error_offset() + 1) + " of the pattern";
                return false;
            }
            places_.push_back(std::move(place));
        }
        return true;
    }

    // Place patterns are matched against the row's own fields; only message patterns have to open
    // the record, so without them list_trash skips a lookup for each row.
    bool needs_records() const { return !messages_.empty(); }

    // Whether the row (its record read when a message field is matched)
    // passes every filter; nothing, with `problem` set, when a pattern could
    // not be matched to its end.
    std::optional<bool> passes(const trash::TrashedMessage& row, const packet::NetworkTable& networks,
                               std::string& problem) {
        // Places come first because they need no record opened: a row refused here costs no packet
        // scan.
        for (const std::unique_ptr<Place>& place : places_) {
            const std::string& text = place->node ? row.place.node : row.place.shown;
            // The matcher works on laid-out rows, so the text is dressed up as a single one: "abc"
            // becomes "abc" and a line break, with starts 0 and 4, the second marking the end.
            text::TextRows rows;
            rows.text = text + '\n';
            rows.starts = {0, static_cast<std::uint32_t>(rows.text.size())};
            text::PatternMatcher matcher(place->pattern);
            if (!matcher.first_match(rows, 0, 0)) return false;
        }
        for (const std::unique_ptr<MessageSelection>& selection : messages_) {
            // The chooser is passed into the opening of the record and asked for its choice
            // afterwards, so it must be made first and outlive the packet's scan.
            MessageChooser chooser(*selection, networks);
            packet::OpenPacket packet;
            if (!open_trashed_record(packet, row.message.record, trashed_name(row.id), problem, &chooser))
                return std::nullopt;
            // No value and an empty list differ: the first means the matching failed and ends the
            // whole listing, the second only that this message was not chosen.
            const std::optional<std::vector<std::uint32_t>> chosen = chooser.chosen(packet, problem);
            if (!chosen) return std::nullopt;
            if (chosen->empty()) return false;
        }
        return true;
    }

private:
    struct Place {
        // True matches the pattern against the node, false against the packet's shown place.
        bool node = false;
        text::TextPattern pattern;
    };
    std::vector<std::unique_ptr<MessageSelection>> messages_;
    std::vector<std::unique_ptr<Place>> places_;
};

int list_trash(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output) {
    TrashFilter filter;
    std::string problem;
    // The patterns are compiled before the trash is opened, so a mistyped one is a usage error
    // whatever the trash holds.
    if (!filter.prepare(command, problem)) return report_failure(output, problem, kTrashBadUsage);
    std::unique_ptr<trash::TrashStore> store = open_trash_for_commands();
    std::vector<trash::TrashedMessage> rows;
    // Without a trash there are no rows: the plain listing prints nothing, JSON prints an empty
    // array, and the status is still kTrashDone. The loop below may use the store unchecked, since
    // it runs only when rows came from it.
    if (store) rows = store->list();

    std::string out;
    // Remembers whether a row has been printed. The emptiness of `out` could not tell, as it is
    // cleared after each batch.
    bool any = false;
    for (trash::TrashedMessage& row : rows) {
        // Message patterns are matched inside the record, so the row is fetched again by its ID
        // and replaced by the full one before it is judged.
        if (filter.needs_records()) {
            const std::optional<trash::TrashedMessage> full = store->get(row.id);
            if (!full) continue;   // restored or purged meanwhile
            row = *full;
        }
        const std::optional<bool> passes = filter.passes(row, networks, problem);
        // A row that could not be judged is neither printed nor passed over: the listing stops
        // with the reason.
        if (!passes) return report_failure(output, problem, kTrashFailed);
        if (!*passes) continue;
        if (command.json) {
            // The separator goes before a row, so the last row needs no special case: two rows
            // give "[", row, comma, row, and the closing bracket after the loop.
            out += any ? ",\n" : "[\n";
            append_row_json(out, row);
        } else {
            append_row_line(out, row);
        }
        any = true;
        // Written as it goes: a trash of many messages is not held as text.
        if (out.size() > (1u << 16)) {
            if (!write_listed(output, out)) return report_cannot_write(output);
            out.clear();
        }
    }
    if (command.json) out += any ? "\n]\n" : "[]\n";
    if (!write_listed(output, out)) return report_cannot_write(output);
    return kTrashDone;
}

// The rows of `ids`, each with its record; nothing, with the failure
// reported, when one is not in the trash.
std::optional<std::vector<trash::TrashedMessage>> rows_of(trash::TrashStore* store, const std::vector<std::int64_t>& ids,
                                                          const InspectorOutput& output) {
    // Keeps the order of `ids`, and an ID given twice yields two rows. One missing ID gives up the
    // whole request, so a caller never works on part of what was asked for.
    std::vector<trash::TrashedMessage> rows;
    for (const std::int64_t id : ids) {
        // With no trash at all, an ID is simply one that the trash does not hold.
        std::optional<trash::TrashedMessage> row = store ? store->get(id) : std::nullopt;
        if (!row) {
            report_failure(output, "The trash holds no message " + std::to_string(id) + " (netloupe --trash lists them)",
                           kTrashFailed);
            return std::nullopt;
        }
        rows.push_back(std::move(*row));
    }
    return rows;
}

int show_trashed(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output) {
    std::unique_ptr<trash::TrashStore> store = open_trash_for_commands();
    const auto rows = rows_of(store.get(), {command.trash_id}, output);
    // rows_of has already reported the reason; only the status is left to give.
    if (!rows) return kTrashFailed;
    const std::string name = trashed_name(command.trash_id);
    packet::OpenPacket packet;
    std::string problem;
    if (!open_trashed_record(packet, rows->front().message.record, name, problem))
        return report_failure(output, problem, kTrashFailed);
    // Must come before front() below, which needs at least one index entry.
    if (packet.message_count() == 0) return report_failure(output, name + " holds no whole record", kTrashFailed);

    const packet::IndexEntry& entry = packet.index.front();
    packet::MessageHeader header;
    packet::AddressBlock address;
    // read_message_record reads from the file's current position, so the seek has to come first.
    packet.file.seek(entry.record_start);
    packet::read_message_record(packet.file, header, address);
    // The header says how long the text should be, the read says how much there is: with 500
    // announced and 480 read, the buffer is cut to 480 and no filler bytes are printed.
    std::vector<std::uint8_t> text(header.text_length);
    text.resize(packet.file.read_at(entry.text_start, text.data(), text.size()));

    const platform::CellTextStyle style{output.terminal, output.colour_mode, output.glyphs};
    if (!write_out(output, printed_message(header, address, text, networks, style))) return report_cannot_write(output);
    // Damage does not keep the message from being shown: what could be read is printed first, then
    // the damage is reported and the status says failed.
    if (packet.damage.empty()) return kTrashDone;
    return report_failure(output, packet::damaged_packet_text(name, packet.damage), kTrashFailed);
}

int export_trashed(const CommandLine& command, const InspectorOutput& output) {
    // Packet bytes hold control codes of their own: never onto a terminal.
    if (output.terminal)
        return report_failure(output, "--trash --export writes a packet: send it to a file (> FILE), not to a terminal",
                              kTrashBadUsage);
    std::unique_ptr<trash::TrashStore> store = open_trash_for_commands();
    // All rows are fetched before the first byte goes out, so a wrong ID leaves the output empty
    // rather than holding half a packet.
    const auto rows = rows_of(store.get(), command.trash_ids, output);
    if (!rows) return kTrashFailed;
    std::string bytes;
    // Records follow one another with nothing between them, in the order the IDs were given.
    for (const trash::TrashedMessage& row : *rows) bytes += row.message.record;
    if (!write_out(output, bytes)) return report_cannot_write(output);
    return kTrashDone;
}

int purge_trash(const CommandLine& command, const InspectorOutput& output, std::int64_t now) {
    std::unique_ptr<trash::TrashStore> store = open_trash_for_commands();
    // purge_days must be set for this request. With `now` at 1000000 and 2 days, the limit is
    // 1000000 - 172800 = 827200. No trash counts as 0 purged.
    const std::size_t purged = store ? store->purge_before(now - *command.purge_days * kSecondsPerDay) : 0;
    if (!write_out(output, std::to_string(purged) + (purged == 1 ? " message" : " messages") + " purged\n"))
        return report_cannot_write(output);
    return kTrashDone;
}

}  // namespace

int run_trash(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output,
              std::int64_t now) {
    // The store and the packet reader signal trouble by throwing packet::Failure; here it becomes
    // a message and a status, so the handlers need no catch of their own.
    try {
        switch (command.request) {
            case Request::trash_show: return show_trashed(command, networks, output);
            case Request::trash_export: return export_trashed(command, output);
            case Request::trash_purge: return purge_trash(command, output, now);
            // Listing is also what a request not named above gets, so callers should pass trash
            // requests only.
            default: return list_trash(command, networks, output);
        }
    } catch (const packet::Failure& failure) {
        return report_failure(output, failure.message, kTrashFailed);
    }
}

}  // namespace cli
