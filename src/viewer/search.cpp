/*
 * Asks for a header field and a string, then goes through the packet's messages until one matches.
 * The choice is kept in context.search, where the next search starts from it; Esc in the menu or
 * an empty string ends the command before any message is read. FieldMatcher judges each message,
 * by containment for names, title and date and by equal numbers for nodes. "Searching..." stays on
 * the status line after a match and gives way to "Not found!" otherwise.
 */
#include "viewer/search.h"

#include <algorithm>
#include <array>

#include "packet/record_head_reader.h"
#include "platform/files/files.h"
#include "platform/system/ascii_case.h"
#include "platform/terminal/console.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/screen_writer.h"
#include "viewer/decimal_number.h"
#include "viewer/menu_choose.h"
#include "viewer/status_line.h"

namespace viewer {

namespace {

// In the order of SearchField, whose values start at 1: index 0 is to_name.
constexpr std::array<const char*, kSearchFieldCount> kFieldNames = {
    "To-name", "From-name", "To-node", "From-node", "Title", "Date/Time",
};

constexpr std::uint8_t kBoxAttribute = 0x3F;   // bright white on cyan
constexpr std::uint8_t kMenuHighlight = 0x70;
// The height is the frame's two rows, the prompt and six items; the width is the frame's two
// columns and the menu's 20.
constexpr std::int16_t kMenuBoxWidth = 22, kMenuBoxHeight = 9;
constexpr std::int16_t kMenuWidth = 20;
constexpr int kMenuRows = 6;
constexpr std::int16_t kStringBoxWidth = 62, kStringBoxHeight = 4;
constexpr std::uint16_t kStringLength = 60;

const char* field_text(const packet::AddressBlock& address, SearchField field) {
    switch (field) {
        case SearchField::to_name: return address.to_name;
        case SearchField::from_name: return address.from_name;
        case SearchField::to_node: return address.to_node;
        case SearchField::from_node: return address.from_node;
        case SearchField::title: return address.title;
        case SearchField::date_time: return address.date_text;
    }
    return "";
}

bool is_node_field(SearchField field) { return field == SearchField::to_node || field == SearchField::from_node; }

// The test of one search, with the string read as a number once.
class FieldMatcher {
public:
    // Keeps a reference, so the request must outlive the matcher. The string is read as a number
    // whatever the field, but only node fields use the result; if it is not a number, a node
    // search matches nothing.
    explicit FieldMatcher(const SearchRequest& request)
        : request_(request), wanted_(read_decimal_number(request.text)) {}

    bool operator()(const packet::AddressBlock& address) const {
        const char* text = field_text(address, request_.field);
        if (!is_node_field(request_.field)) return contains_ignoring_case(text, request_.text);
        // A number that does not fit in 32 bits equals nothing.
        const auto node = read_decimal_number(text);
        return wanted_ && node && *wanted_ == *node;
    }

private:
    const SearchRequest& request_;
    std::optional<std::int32_t> wanted_;
};

}  // namespace

bool contains_ignoring_case(std::string_view text, std::string_view string) {
    if (string.size() > text.size()) return false;
    // Tries each start in turn: "ob" in "Bob" fails at 0 and matches at 1. An empty string matches
    // at once, even in an empty text.
    for (std::size_t start = 0; start + string.size() <= text.size(); ++start) {
        std::size_t i = 0;
        while (i < string.size() && platform::ascii_upper(text[start + i]) == platform::ascii_upper(string[i])) ++i;
        if (i == string.size()) return true;
    }
    return false;
}

bool message_matches(const packet::AddressBlock& address, const SearchRequest& request) {
    return FieldMatcher(request)(address);
}

std::optional<SearchRequest> choose_search_field(SearchMemory& memory) {
    screen::SavedRegion menu_region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, kMenuBoxWidth, kMenuBoxHeight, kBoxAttribute, &menu_region, "");
    screen::screen_puts("Choose search field:");
    // Placed from the column and row that open_box left in its arguments: inside the frame and
    // under the prompt.
    const int chosen = menu_choose(kFieldNames, kMenuRows, static_cast<std::int16_t>(column + 1),
                                   static_cast<std::int16_t>(row + 2), kMenuWidth, kBoxAttribute, kMenuHighlight,
                                   memory.field);
    if (chosen < 0) {
        memory.field = 0;
        screen::restorescreen(menu_region);
        screen::writer.attribute = screen::kNormalAttribute;
        return std::nullopt;
    }
    memory.field = chosen;

    screen::SavedRegion string_region;
    std::int16_t string_column = -1, string_row = -1;
    screen::open_box(string_column, string_row, kStringBoxWidth, kStringBoxHeight, kBoxAttribute, &string_region, "");
    screen::screen_printf("Enter '%s' search string (case insensitive)\r\n", kFieldNames[chosen]);
    char text[kStringLength + 1] = {};
    // copy writes no terminator; the zeroed array, one longer than kStringLength, provides it. A
    // longer remembered text is cut to 60 characters.
    memory.text.copy(text, kStringLength);
    screen::edit_line(-1, -1, kStringLength, text, 0);
    memory.text = text;

    // Restored in reverse order of opening, because the string box was opened over a screen that
    // already showed the menu.
    screen::restorescreen(string_region);
    screen::restorescreen(menu_region);
    screen::writer.attribute = screen::kNormalAttribute;
    // menu_choose counts from 0 and SearchField from 1, so "To-node", index 2, becomes 3.
    return SearchRequest{static_cast<SearchField>(chosen + 1), memory.text};
}

SearchResult search_messages(packet::OpenPacket& packet, ViewerContext& context, std::uint32_t current,
                             bool from_first) {
    const std::optional<SearchRequest> request = choose_search_field(context.search);
    if (!request || request->text.empty()) return {SearchResult::Kind::no_search};

    show_status(context, "Searching...");
    platform::console().present();   // a long search shows what it does at once

    // A record of the search's own; only headers and address strings are read.
    packet::MessageHeader header;
    packet::AddressBlock address;
    packet::RecordHeadReader heads(packet.file);
    const FieldMatcher matches(*request);
    const std::uint32_t count = packet.message_count();
    // With message 4 current the search begins at 5. From the last message the loop does not run
    // at all, as the search does not wrap round to the start.
    for (std::uint32_t i = from_first ? 0 : current + 1; i < count; ++i) {
        // A record whose head cannot be read is passed over, so it does not end the search for
        // those after it.
        if (heads.read(packet.index[i].record_start, header, address) != 1) continue;
        if (matches(address)) return {SearchResult::Kind::found, i};
    }
    show_status(context, "Not found!");
    return {SearchResult::Kind::not_found};
}

}  // namespace viewer
