// The search command: one header field of the messages, tested against a
// string the user types, from the first message or from the one after the
// current.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "packet/message_record.h"
#include "packet/open_packet.h"
#include "viewer/viewer_context.h"

namespace viewer {

// The fields in the order of the menu, numbered from 1.
enum class SearchField : int { to_name = 1, from_name, to_node, from_node, title, date_time };
constexpr int kSearchFieldCount = 6;

struct SearchRequest {
    SearchField field = SearchField::to_name;
    std::string text;
};

struct SearchResult {
    enum class Kind { found, not_found, no_search };
    Kind kind = Kind::no_search;
    std::uint32_t index = 0;   // the message found
};

// Whether `string` occurs in `text`, the ASCII letters compared without
// regard to case.
bool contains_ignoring_case(std::string_view text, std::string_view string);

// Text fields match by containment, node fields by their number.
bool message_matches(const packet::AddressBlock& address, const SearchRequest& request);

// The field menu, then the string box. Both start on what `memory` holds and
// leave the user's choice there. Nothing when the menu was left with Esc
// (the menu then starts on its first field next time).
std::optional<SearchRequest> choose_search_field(SearchMemory& memory);

// Asks for field and string and looks for the first match from message 0
// (`from_first`) or from current + 1. Reads only the records' headers and
// address strings, into a record of its own: what the viewer holds of the
// message shown stays as it is.
SearchResult search_messages(packet::OpenPacket& packet, ViewerContext& context, std::uint32_t current,
                             bool from_first);

}  // namespace viewer
