/*
 * Works out how long ago a node was last heard from and what its waiting packets hold.
 * node_figures fills in what the node table knows already; read_waiting_mail then adds to the same
 * figures by opening and scanning the packets one at a time. A packet that cannot be read becomes
 * a line in the notes and adds no messages, and the loop goes on with the next one.
 */
#include "host/node_figures.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "archive/archive_member.h"
#include "host/day_number.h"
#include "host/node_packets.h"
#include "packet/failure.h"
#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "packet/progress.h"
#include "platform/files/files.h"

namespace host {

namespace {

// A pair of YYMMDD as a decimal conversion reads it: it must begin with a
// digit; a missing pair gives 0.
std::int16_t date_pair(const std::string& date, std::size_t at) {
    // The bounds test comes first, so short and empty dates are read without going past their end;
    // "7x" gives 7.
    auto digit = [&](std::size_t i) { return i < date.size() && date[i] >= '0' && date[i] <= '9'; };
    if (!digit(at)) return 0;
    std::int16_t value = static_cast<std::int16_t>(date[at] - '0');
    if (digit(at + 1)) value = static_cast<std::int16_t>(value * 10 + (date[at + 1] - '0'));
    return value;
}

// The earliest posting time of the records the scan reads.
class OldestMessage : public packet::RecordObserver {
public:
    void record(std::uint32_t, const packet::IndexEntry&, const packet::MessageHeader& header,
                const packet::AddressBlock&) override {
        // The first record sets the time whatever its value; later ones replace it only when they
        // are earlier.
        if (!oldest || header.posted_time < *oldest) oldest = header.posted_time;
    }
    std::optional<std::int32_t> oldest;
};

// Opens the packet (a loose file, or an entry of the node's archive read
// into memory); an empty text when that worked, else why not.
std::string open_waiting(const NetworkSettings& settings, std::uint32_t node, const PacketEntry& waiting,
                         packet::OpenPacket& open) {
    const std::string name = packet_file_name(waiting.letter, node);
    if (waiting.in_zip) {
        std::string problem;
        const std::optional<std::vector<std::uint8_t>> bytes =
            archive::read_archive_member(node_file_path(settings, 'Z', node), waiting.zip_index, name, problem);
        if (!bytes) return problem;
        if (!open.file.open_memory(name, *bytes)) return std::strerror(errno);
    } else if (!open.file.open(node_file_path(settings, waiting.letter, node), platform::File::Mode::read)) {
        return std::strerror(errno);
    }
    // Set for both kinds of packet, since the caller decides by the length whether there is
    // anything to scan.
    open.length = open.file.length();
    return {};
}

}  // namespace

std::optional<LastContact> last_contact(const std::string& last_date, std::int32_t today) {
    LastContact contact;
    contact.yy = date_pair(last_date, 0);
    // An empty date and one that does not begin with a digit also end here, because date_pair
    // gives 0 for them.
    if (contact.yy == 0) return std::nullopt;
    // Keeps a missing or odd month usable for day_number: 00 becomes 1 and 13 becomes 12. The day
    // is left as stored.
    contact.month = std::clamp<std::int16_t>(date_pair(last_date, 2), 1, 12);
    contact.day = date_pair(last_date, 4);
    // The stored year has two digits: counted in full years, so that the
    // count runs on across the turn of a century.
    contact.year = full_year(contact.yy, year_of_day_number(today));
    // "991231" read on 1 January 2000 gets the year 1999 and 1 day; a date after today counts as 0
    // days.
    contact.days = std::max<std::int32_t>(0, today - day_number(contact.year, contact.month, contact.day));
    return contact;
}

std::string iso_date(const LastContact& contact) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", contact.year, contact.month, contact.day);
    return text;
}

NodeFigures node_figures(const NodeEntry& node, std::int32_t today) {
    NodeFigures figures;
    figures.node = node.node_number;
    figures.role = node.role;
    figures.contact = last_contact(node.last_date, today);
    figures.packets = static_cast<std::uint32_t>(node.packets.size());
    figures.bytes = node.pending_bytes;
    return figures;
}

// Expects figures fresh from node_figures: messages and damaged are added to, so a second call
// with the same figures counts the packets twice.
WaitingMailNotes read_waiting_mail(const NetworkSettings& settings, const NodeEntry& node, NodeFigures& figures) {
    WaitingMailNotes notes;
    for (const PacketEntry& waiting : node.packets) {
        const std::string name = waiting.in_zip
                                     ? node_file_path(settings, 'Z', node.node_number) + ":" +
                                           packet_file_name(waiting.letter, node.node_number)
                                     : node_file_path(settings, waiting.letter, node.node_number);
        // New for each packet, so that times seen before a failed scan are dropped with it.
        packet::OpenPacket open;
        OldestMessage oldest;
        std::string problem;
        try {
            problem = open_waiting(settings, node.node_number, waiting, open);
            if (problem.empty() && open.length > 0) {
                packet::ProgressReport silent;
                packet::scan_packet(open, silent, &oldest);
            }
        } catch (const packet::Failure& failure) {
            // A read error's message names the packet itself.
            if (failure.kind == packet::FailureKind::read_error) {
                notes.unread.push_back(failure.message);
                continue;
            }
            problem = failure.message;
        } catch (const std::bad_alloc&) {
            problem = "Out of memory";
        }
        if (!problem.empty()) {
            notes.unread.push_back("Can't read " + name + " (" + problem + ")");
            continue;
        }
        // Reached only when opening and scanning raised no problem; a damaged packet still counts
        // with its messages and its oldest time.
        figures.messages += open.message_count();
        if (oldest.oldest && (!figures.oldest || *oldest.oldest < *figures.oldest)) figures.oldest = oldest.oldest;
        if (!open.damage.empty()) {
            ++figures.damaged;
            notes.damaged.push_back(packet::damaged_packet_text(name, open.damage));
        }
    }
    return notes;
}

}  // namespace host
