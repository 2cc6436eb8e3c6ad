// What waits for each node of a network and since when: the figures the node
// list shows on the screen and `--nodes` writes, made in one place so that
// both tell the same for the same tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/network_settings.h"
#include "host/node_table.h"

namespace host {

// A node's last contact as STATUS.NET gives it (YYMMDD): the date with its
// full year, and the days from it to `today`.
struct LastContact {
    std::int16_t yy = 0;     // the stored two-digit year
    std::int16_t year = 0;   // the full year it stands for
    std::int16_t month = 0;  // 1 to 12
    std::int16_t day = 0;    // as stored
    std::int32_t days = 0;   // days since, never below 0
};

// None when there is no date (no record, or year 00). `today` is the
// day_number of the local date with its full year.
std::optional<LastContact> last_contact(const std::string& last_date, std::int32_t today);

// "YYYY-MM-DD".
std::string iso_date(const LastContact& contact);

struct NodeFigures {
    std::uint32_t node = 0;
    std::string role;                        // as NET.x names the node
    std::optional<LastContact> contact;
    std::uint32_t packets = 0;               // waiting, loose and zipped
    std::uint64_t bytes = 0;                 // their sizes (a zipped one's unpacked size)
    // Read from the packets themselves (read_waiting_mail):
    std::uint64_t messages = 0;
    std::optional<std::int32_t> oldest;      // the earliest posting time of a waiting message
    std::uint32_t damaged = 0;               // packets with any defect
};

// The figures the node table holds: node, role, last contact, packets and bytes.
NodeFigures node_figures(const NodeEntry& node, std::int32_t today);

// What reading a node's packets found besides the figures: the packets that
// could not be read ("Can't read NAME (REASON)") and those that are damaged
// ("NAME is damaged: ..."), one line each.
struct WaitingMailNotes {
    std::vector<std::string> unread;
    std::vector<std::string> damaged;
};

// Reads every waiting packet of `node` (a zipped one from the archive in
// memory: nothing unpacked, nothing changed) and adds its messages, oldest
// posting time and damage to `figures`.
WaitingMailNotes read_waiting_mail(const NetworkSettings& settings, const NodeEntry& node, NodeFigures& figures);

}  // namespace host
