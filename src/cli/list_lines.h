// What `netloupe --list` tells of each message: one tab-separated line, or
// one object of a JSON array with --json. Texts are written with a glyph
// table (UTF-8, or the character set of the terminal they go to), every code
// page 437 byte as its glyph, so no byte of a packet reaches the output as a
// control character (a tab or line break in a name cannot break a line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "packet/message_record.h"
#include "packet/packet_damage.h"
#include "packet/network_table.h"
#include "platform/terminal/glyph_table.h"
#include "search/shown_fields.h"

namespace cli {

// The texts as the viewer's header panel shows them: without their colour
// codes. The stored texts, codes and all, are kept beside them for --json.
struct ListedMessage {
    std::uint32_t number = 0;     // from 1
    std::int32_t subtype = 0;
    std::string from;             // "Name #user @node network", as the extract's From line
    std::string to;               // the same for the recipient; empty when there is none
    std::string title;
    std::string date_text;
    std::string from_stored, to_stored, title_stored, date_text_stored;
    std::uint16_t text_length = 0;
    std::string posted;           // posted_time as ISO 8601 in UTC
    std::vector<packet::Defect> damage;   // the record's defects; none for a sound one
};

using search::without_colour_codes;

using search::shown_address;
using search::shown_text;

// The texts through `glyphs`.
ListedMessage listed_message(std::uint32_t number, const packet::MessageHeader& header,
                             const packet::AddressBlock& address, const packet::NetworkTable& networks,
                             const platform::GlyphTable& glyphs = platform::utf8_glyph_table());
// The same into `message`, whose strings keep their room from one message to
// the next (a listing of many messages allocates almost nothing).
void fill_listed_message(ListedMessage& message, std::uint32_t number, const packet::MessageHeader& header,
                         const packet::AddressBlock& address, const packet::NetworkTable& networks,
                         const platform::GlyphTable& glyphs = platform::utf8_glyph_table());

// number, subtype, from, to, title, date text, text length, posting time,
// separated by tabs, and a line break.
void append_tab_line(std::string& out, const ListedMessage& message);

// {"number":1,"subtype":1,"from":"...","from_stored":"...",...}, no line
// break: each text as shown, then as stored; a damaged record ends with
// "damage":[{"offset":N,"defect":"..."}], a sound one carries no such member. `leading_fields` (JSON members,
// each with its comma) stand first.
void append_json_object(std::string& out, const ListedMessage& message, std::string_view leading_fields = {});

// A text as a JSON string, quotes included: its control characters escaped,
// every other byte as it is.
void append_json_string(std::string& out, std::string_view text);

}  // namespace cli
