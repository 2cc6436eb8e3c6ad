/*
 * Reports the mail waiting for each node of one network, as tab-separated lines or a JSON array.
 * run_nodes resolves the network, loads its settings and node table, then takes the nodes in table
 * order: figures are gathered, problems told on the error output, the optional stale filter
 * applied and a line appended by one of the two formatters. The report is held in one string and
 * written at the end, so a failure to load leaves the output empty.
 */
#include "cli/node_report.h"

#include <cstdio>
#include <set>
#include <vector>

#include "cli/host_paths.h"
#include "cli/list_lines.h"
#include "cli/network_argument.h"
#include "host/config.h"
#include "host/network_settings.h"
#include "host/node_figures.h"
#include "host/node_status.h"
#include "packet/failure.h"
#include "platform/system/system.h"

namespace cli {

namespace {

constexpr int kListedOrUnread = 1;
constexpr int kBadUsage = 255;
constexpr std::int64_t kSecondsPerDay = 86400;

// Waiting mail that nobody has come for: no contact at all, or none, or no
// collection, for more than `days` days.
bool is_stale(const host::NodeFigures& figures, std::int32_t days, std::int64_t now) {
    // A node with nothing waiting is never stale, however long ago its last contact was.
    if (figures.packets == 0) return false;
    // The limit itself still passes: with a limit of 7, a contact 7 days ago is not stale here and
    // one 8 days ago is.
    if (!figures.contact || figures.contact->days > days) return true;
    // The division drops the part of a day: with a limit of 2, mail waiting 2 days and 23 hours
    // counts as 2 and is not stale, while 3 full days (259200 seconds) is.
    return figures.oldest && (now - *figures.oldest) / kSecondsPerDay > days;
}

std::string oldest_text(const host::NodeFigures& figures) {
    std::string text;
    if (figures.oldest) platform::append_utc_iso8601(text, *figures.oldest);
    return text;
}

void append_tab_line(std::string& out, const host::NodeFigures& figures) {
    out += std::to_string(figures.node) + '\t' + figures.role + '\t';
    // Both branches add exactly one tab, so the later columns keep their places when there is no
    // contact.
    if (figures.contact) out += host::iso_date(*figures.contact) + '\t' + std::to_string(figures.contact->days);
    else out += '\t';
    out += '\t' + std::to_string(figures.packets) + '\t' + std::to_string(figures.bytes) + '\t' +
           std::to_string(figures.messages) + '\t' + oldest_text(figures) + '\t' + std::to_string(figures.damaged) +
           '\n';
}

void append_json_text_or_null(std::string& out, const std::string& text) {
    if (text.empty()) out += "null";
    else append_json_string(out, text);
}

void append_json_line(std::string& out, const host::NodeFigures& figures) {
    out += "{\"node\":" + std::to_string(figures.node) + ",\"role\":";
    append_json_string(out, figures.role);
    out += ",\"last_contact\":";
    append_json_text_or_null(out, figures.contact ? host::iso_date(*figures.contact) : std::string());
    out += ",\"days\":" + (figures.contact ? std::to_string(figures.contact->days) : std::string("null"));
    out += ",\"packets\":" + std::to_string(figures.packets) + ",\"bytes\":" + std::to_string(figures.bytes) +
           ",\"messages\":" + std::to_string(figures.messages) + ",\"oldest\":";
    append_json_text_or_null(out, oldest_text(figures));
    out += ",\"damaged\":" + std::to_string(figures.damaged) + '}';
}

}  // namespace

int run_nodes(const NodesRequest& request, const packet::NetworkTable& networks, const InspectorOutput& output) {
    const std::optional<std::int16_t> network_id = named_network(request.network.c_str(), networks);
    if (!network_id) return report_failure(output, kBadNetworkText, kBadUsage);

    const std::optional<host::HostPaths> paths = read_host_paths_or_tell(output);
    if (!paths) return kListedOrUnread;
    host::NetworkSettings settings;
    host::NodeTable table;
    try {
        settings = host::load_network_settings(*network_id, paths->net_dir);
        table = host::load_node_table(settings);
    } catch (const packet::Failure& failure) {
        return report_failure(output, failure.message, kListedOrUnread);
    }

    std::string out = request.json ? "[" : "";
    bool any_listed = false, any_unread = false;
    std::set<std::uint32_t> seen;   // a node NET.x names twice is told once
    for (const host::NodeEntry& node : table) {
        // Skipping comes before the mail is read, so a repeated node's problems are not told twice
        // either.
        if (!seen.insert(node.node_number).second) continue;
        host::NodeFigures figures = host::node_figures(node, request.today);
        const host::WaitingMailNotes notes = host::read_waiting_mail(settings, node, figures);
        for (const std::string& line : notes.unread) report_failure(output, line, kListedOrUnread);
        // Damage is told like an unread packet, but only the unread notes below touch the status.
        for (const std::string& line : notes.damaged) report_failure(output, line, kListedOrUnread);
        any_unread |= !notes.unread.empty();
        // The filter stands after the notes: a node left out of the list still has its problems
        // named and can still make the status 1.
        if (request.stale_days && !is_stale(figures, *request.stale_days, request.now)) continue;
        if (request.json) {
            // The comma depends on nodes already listed, not visited, so filtered nodes leave no
            // stray separators.
            out += any_listed ? ",\n" : "\n";
            append_json_line(out, figures);
        } else {
            append_tab_line(out, figures);
        }
        any_listed = true;
    }
    if (request.json) out += any_listed ? "\n]\n" : "]\n";
    if (std::fwrite(out.data(), 1, out.size(), output.out) != out.size() || std::fflush(output.out) != 0)
        return report_cannot_write(output);
    if (any_unread || (request.stale_days && any_listed)) return kListedOrUnread;
    return 0;
}

}  // namespace cli
