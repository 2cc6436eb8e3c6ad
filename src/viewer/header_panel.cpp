#include "viewer/header_panel.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "packet/message_index.h"
#include "screen/screen_writer.h"

// A colour code in a format: the lead-in byte 3, then the code character. A
// macro, so that the code character is never read as part of a \x escape.
#define CC(code) "\x03" #code

namespace viewer {

namespace {

constexpr std::int16_t kAgeColumn = 53;
constexpr std::int16_t kAgeRow = 2;
constexpr std::int16_t kMoreRow = 2;
constexpr std::int64_t kSecondsPerDay = 86400;
// Rows of message text that the panel always leaves, whatever a record claims.
constexpr int kLeastTextRows = 5;
constexpr std::int64_t kDistributionEntrySize = 4;

// A fixed-size field as text, never read past its array.
template <std::size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

std::uint64_t packet_percentage(std::int64_t text_start, std::uint16_t text_length, std::int64_t packet_length) {
    if (packet_length <= 0 || text_start < 0) return 0;
    return (static_cast<std::uint64_t>(text_start) + text_length) * 100 / static_cast<std::uint64_t>(packet_length);
}

std::int64_t age_in_days(std::int64_t start_time, std::int32_t posted_time) {
    const std::int64_t days = (start_time - posted_time) / kSecondsPerDay;
    return days < 0 ? 0 : days;
}

std::string user_part(std::uint32_t user) {
    if (user == 0) return {};
    char text[24];
    std::snprintf(text, sizeof text, CC(7) "#%" PRIu32 " ", user);
    return text;
}

// "name #user @node network", the form of the From and To lines.
void print_address_line(const packet::NetworkTable& networks, const char* label, const std::string& name,
                        std::uint32_t user, const std::string& node, std::int16_t network) {
    screen::screen_printf("%s" CC(1) "%s%s%s" CC(2) "@%s " CC(0) "%s\r\n", label, name.c_str(),
                          name.empty() ? "" : " ", user_part(user).c_str(), node.c_str(),
                          networks.name_of(network));
}

std::string status_words(const packet::MessageHeader& header, bool deleted, bool damaged, bool marked,
                         const std::string& attached_name) {
    std::string words;
    auto add = [&words](const char* word) {
        words += CC(C) " ";
        words += word;
        words += " " CC(0) " ";
    };
    if (!attached_name.empty()) add("FileAttached");
    if (deleted) add("Deleted");
    if (header.flags & packet::kFlagUpdate) add("Update");
    if (header.flags & packet::kFlagPing) add("Ping");
    if (header.subtype == packet::kSubtypePingResponse) add("Ping Resp");
    // Last, so that the words of a sound message stand as they always did.
    if (damaged) add("Damaged");
    if (marked) add("Marked");
    return words;
}

// How many of the record's list entries the file holds: a damaged record may
// claim more than there are bytes after its header.
std::size_t entries_in_file(const packet::IndexEntry& entry, std::int64_t packet_length, std::uint16_t count) {
    const std::int64_t room = packet_length - entry.record_start - static_cast<std::int64_t>(packet::kHeaderSize);
    if (room <= 0) return 0;
    return static_cast<std::size_t>(std::min<std::int64_t>(count, room / kDistributionEntrySize));
}

// The Distribute line, on at most `rows` screen rows: the entries that fit,
// then how many are not shown. Written in full, the line would end one cell
// short of filling its last row, so that the wrap never adds a row.
void print_distribution(const packet::DistributionList& distribution, std::size_t readable, std::uint16_t count,
                        int rows) {
    const int columns = screen::writer.max_column() + 1;
    const std::size_t room = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) - 1;
    const std::string label = "Distribute: ";
    const auto more = [](std::size_t left) { return "+" + std::to_string(left) + " more"; };

    std::string entries;
    std::size_t shown = 0;
    for (; shown < readable; ++shown) {
        const std::string next = "@" + std::to_string(distribution[shown]) + " ";
        const std::size_t left = count - (shown + 1);
        const std::size_t tail = left == 0 ? 0 : more(left).size();
        if (label.size() + entries.size() + next.size() + tail > room) break;
        entries += next;
    }
    const std::string rest = shown < count ? more(count - shown) : "";
    screen::screen_printf("%s" CC(U), label.c_str());
    screen::screen_puts(entries.c_str());
    screen::screen_printf(CC(0) "%s\r\n", rest.c_str());
}

}  // namespace

void draw_header_panel(const packet::OpenPacket& packet, const ViewerContext& context, const ViewerState& state) {
    const std::uint32_t message = state.current;
    const packet::MessageHeader& header = state.header;
    const packet::AddressBlock& address = state.address;
    const packet::DistributionList& distribution = state.distribution;
    const std::string& attached_name = state.attached_name;
    const packet::IndexEntry& entry = packet.index[message];

    screen::screen_printf(CC(0) "Msg number: " CC(U) "%" PRIu32 " " CC(0) "of " CC(U) "%" PRIu32 CC(0)
                          " (%" PRIu64 "%%)  Subtype: " CC(U) "%" PRId32 "  " CC(0) "Length: " CC(U) "%u" CC(0)
                          " bytes/" CC(U) "%d" CC(0) " lines\r\n",
                          message + 1, packet.message_count(),
                          packet_percentage(entry.text_start, header.text_length, packet.length),
                          header.subtype, static_cast<unsigned>(header.text_length), state.lines);
    screen::screen_printf("Title     : " CC(U) "%-64.64s" CC(0) "\r\n", text_of(address.title).c_str());
    screen::screen_printf("Date/Time : " CC(U) "%-40.40s" CC(0) "\r\n", text_of(address.date_text).c_str());
    screen::screen_printf_at(kAgeColumn, kAgeRow, CC(0) "(" CC(U) "%" PRId64 CC(0) " days old)",
                             age_in_days(context.start_time, header.posted_time));

    print_address_line(context.networks, "From      : ", text_of(address.from_name), header.from_user, text_of(address.from_node),
                       header.from_net);
    const std::string to_name = text_of(address.to_name);
    if (header.to_user != 0 || !to_name.empty())
        print_address_line(context.networks, "To        : ", to_name, header.to_user, text_of(address.to_node), header.to_net);

    const std::string words = status_words(header, entry.deleted != 0, packet.damage.message_damaged(message),
                                           state.marks.marked(message), attached_name);
    if (header.dist_count != 0) {
        // The rows left above the rule and the text area's five rows, less
        // the Status and File lines still to come.
        std::int16_t column = 0, row = 0;
        screen::get_cursor(column, row);
        const int last_panel_row = screen::writer.max_row() - 1 - kLeastTextRows - 1;
        const int rows_after = (words.empty() ? 0 : 1) + (attached_name.empty() ? 0 : 1);
        const int rows = std::max(1, last_panel_row - rows_after - row + 1);
        const std::size_t readable =
            std::min(entries_in_file(entry, packet.length, header.dist_count), distribution.size());
        print_distribution(distribution, readable, header.dist_count, rows);
    }

    if (!words.empty()) screen::screen_printf(CC(0) "Status    : %s\r\n", words.c_str());

    if (!attached_name.empty())
        screen::screen_printf("File      : " CC(U) "%s" CC(0) " (" CC(U) "%" PRId32 CC(0) " bytes long)\r\n",
                              attached_name.c_str(), header.file_size);
}

void set_more_marker(int top, int visible, int lines) {
    const std::int16_t column = static_cast<std::int16_t>(screen::writer.max_column() + 1 - 5);
    screen::screen_printf_eol(column, kMoreRow, "%s", top + visible < lines ? CC(6) "More" CC(0) : "");
}

}  // namespace viewer
