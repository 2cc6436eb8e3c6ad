/*
 * Checks packets for damage and reports the result as tab-separated lines or a JSON array.
 * run_check first refuses unknown networks, then takes the arguments in order: a network is walked
 * by visit_waiting_packets, anything else is resolved to a single packet. Both ways end in
 * check_one, which scans the packet and hands its damage to the one CheckWriter shared by the
 * whole run. One bad packet does not end the run; it only turns the final status to 1.
 */
#include "cli/packet_check.h"

#include <cstdio>
#include <new>
#include <optional>

#include "cli/inspected_packet.h"
#include "cli/list_lines.h"
#include "cli/network_argument.h"
#include "cli/network_listing.h"
#include "packet/failure.h"
#include "packet/open_packet.h"
#include "packet/packet_damage.h"

namespace cli {

namespace {

constexpr int kDamaged = 1;
constexpr int kBadUsage = 255;

// Where a checked packet is: a node's (in a network), or one named by its
// path or as ARCHIVE:ENTRY.
struct CheckedColumns {
    std::optional<std::uint32_t> node;
    std::string packet;
    std::string archive;
};

// Builds the text of one packet at a time and writes it at once. A failed write is remembered
// rather than told: later text is dropped, and finish() gives the verdict. It must be called once,
// after the last packet, since it also closes the JSON array. The output is held by reference and
// must outlive the writer.
class CheckWriter {
public:
    CheckWriter(const InspectorOutput& output, bool json) : output_(output), json_(json) {}

    void packet(const CheckedColumns& columns, std::uint32_t messages, const packet::PacketDamage& damage) {
        if (json_) append_json(columns, messages, damage);
        else append_lines(columns, messages, damage);
        write();
    }

    bool finish() {
        // The opening bracket comes with the first element, so a run without elements needs the
        // whole empty array here.
        if (json_) pending_ += any_ ? "\n]\n" : "[]\n";
        write();
        return ok_ && std::fflush(output_.out) == 0;
    }

private:
    void append_lines(const CheckedColumns& columns, std::uint32_t messages, const packet::PacketDamage& damage) {
        const std::string leading =
            (columns.node ? std::to_string(*columns.node) : std::string()) + '\t' + columns.packet + '\t' +
            columns.archive + '\t';
        // A sound packet's line has five fields and a defect's has six, so a script tells them
        // apart by the fourth: "ok" or a message number.
        if (damage.empty()) {
            pending_ += leading + "ok\t" + std::to_string(messages) + '\n';
            return;
        }
        for (const packet::Defect& defect : damage.defects)
            pending_ += leading + std::to_string(defect.message) + '\t' + std::to_string(defect.offset) + '\t' +
                        packet::defect_text(defect.kind) + '\n';
    }

    void append_json(const CheckedColumns& columns, std::uint32_t messages, const packet::PacketDamage& damage) {
        pending_ += any_ ? ",\n" : "[\n";
        any_ = true;
        pending_ += "{\"node\":" + (columns.node ? std::to_string(*columns.node) : std::string("null"));
        pending_ += ",\"packet\":";
        append_json_string(pending_, columns.packet);
        pending_ += ",\"archive\":";
        if (columns.archive.empty()) pending_ += "null";
        else append_json_string(pending_, columns.archive);
        pending_ += ",\"messages\":" + std::to_string(messages) + ",\"damage\":[";
        bool first = true;
        for (const packet::Defect& defect : damage.defects) {
            pending_ += first ? "" : ",";
            first = false;
            pending_ += "{\"message\":" + std::to_string(defect.message) +
                        ",\"offset\":" + std::to_string(defect.offset) + ",\"defect\":";
            append_json_string(pending_, packet::defect_text(defect.kind));
            pending_ += '}';
        }
        pending_ += "]}";
    }

    void write() {
        // After one failure nothing more is written, so a later success cannot hide the gap.
        if (ok_ && !pending_.empty())
            ok_ = std::fwrite(pending_.data(), 1, pending_.size(), output_.out) == pending_.size();
        pending_.clear();
    }

    const InspectorOutput& output_;
    bool json_;
    std::string pending_;
    bool any_ = false;
    bool ok_ = true;
};

// Checks one packet: false when it is damaged or cannot be read.
bool check_one(CheckWriter& writer, const PacketSource& source, const CheckedColumns& columns,
               const InspectorOutput& output, archive::ArchiveReader* archive = nullptr) {
    packet::OpenPacket packet;
    std::string problem;
    try {
        problem = open_and_scan_whatever(packet, source, nullptr, archive);
    } catch (const packet::Failure& failure) {
        problem = unreadable_text(source.shown, failure);
    } catch (const std::bad_alloc& no_room) {
        problem = unreadable_text(source.shown, no_room);
    }
    // An unreadable packet gets no line or JSON element, only its line on the error output. A
    // damaged one is written in full below and still returns false.
    if (!problem.empty()) {
        report_failure(output, problem, kDamaged);
        return false;
    }
    writer.packet(columns, packet.message_count(), packet.damage);
    return packet.damage.empty();
}

}  // namespace

int run_check(const std::vector<std::string>& packets, bool json, const packet::NetworkTable& networks,
              const InspectorOutput& output) {
    // A network the host does not have is refused before any packet is read.
    for (const std::string& argument : packets)
        if (is_network_argument(argument.c_str()) && !named_network(argument.c_str(), networks))
            return report_failure(output, kBadNetworkText, kBadUsage);

    CheckWriter writer(output, json);
    archive::ArchiveReader archive;   // each node's archive read once for all its packets
    bool all_sound = true;
    for (const std::string& argument : packets) {
        if (is_network_argument(argument.c_str())) {
            const int status = visit_waiting_packets(argument, networks, output, [&](const WaitingPacket& waiting) {
                const CheckedColumns columns{waiting.columns.node, waiting.columns.packet, waiting.columns.archive};
                // A bad packet answers failed, not stop, so the network's remaining packets are
                // still visited.
                return check_one(writer, waiting.source, columns, output, &archive) ? Visited::read : Visited::failed;
            });
            if (status == kBadUsage) return status;
            // The status also covers network files or archives that could not be read, so it can
            // be 1 though each packet visited was sound.
            all_sound &= status == 0;
            continue;
        }
        std::string problem;
        const PacketSource source = packet_source(argument, problem);
        if (!problem.empty()) {
            report_failure(output, problem, kDamaged);
            all_sound = false;
            continue;
        }
        // For ARCHIVE:ENTRY the entry fills the packet column and the archive's path its own; a
        // plain file is shown as it was given, with the archive empty.
        const CheckedColumns columns{std::nullopt, source.in_archive ? source.entry : argument,
                                     source.in_archive ? source.path : std::string()};
        // The check is the right side of &=, which is always evaluated; with && a first failure
        // would leave the later packets unchecked.
        all_sound &= check_one(writer, source, columns, output);
    }
    // An output that cannot be written outranks damage, as the report is then incomplete.
    if (!writer.finish()) return report_cannot_write(output);
    return all_sound ? 0 : kDamaged;
}

}  // namespace cli
