/*
 * Turns a message's header and address block into display strings, then renders those as a
 * tab-separated line or a JSON object. fill_listed_message converts each text through a glyph
 * table, keeping one form with its colour codes and one without. The append functions only add to
 * the string they are given, so a caller can gather many messages in one buffer before writing.
 * The tab line carries the shown texts alone, while the JSON object carries both forms and the
 * record's damage.
 */
#include "cli/list_lines.h"

#include <cstdio>

#include "packet/message_text.h"
#include "platform/system/system.h"
#include "platform/terminal/cp437.h"
#include "screen/ansi.h"

namespace cli {

namespace {

bool has_colour_code(std::string_view cp437) { return cp437.find(static_cast<char>(screen::kColourLeadIn)) != cp437.npos; }

// Clearing keeps the string's room, so a field reused from message to message seldom allocates.
void set_glyphs(std::string& field, std::string_view cp437, const platform::GlyphTable& glyphs) {
    field.clear();
    platform::append_glyphs(field, cp437, glyphs);
}

// A stored text into `stored`, and as shown into `shown`, through `glyphs`;
// the usual text without a colour code is the same in both.
void set_stored_and_shown(std::string& stored, std::string& shown, std::string_view cp437,
                          const platform::GlyphTable& glyphs) {
    set_glyphs(stored, cp437, glyphs);
    // Codes are looked for and taken out in the code page 437 bytes, before the glyph table
    // changes them; a text without any is converted once and copied.
    if (has_colour_code(cp437))
        set_glyphs(shown, without_colour_codes(cp437), glyphs);
    else
        shown = stored;
}

}  // namespace

// Sets each field except damage, which stays as it was: a caller that reuses a message has to
// assign it for every record, or the last record's defects would show up again.
void fill_listed_message(ListedMessage& message, std::uint32_t number, const packet::MessageHeader& header,
                         const packet::AddressBlock& address, const packet::NetworkTable& networks,
                         const platform::GlyphTable& glyphs) {
    message.number = number;
    message.subtype = header.subtype;
    // The address texts are put together in code page 437 first, as the
    // panel shows them, so that a colour code is taken as one whichever
    // field it ends.
    thread_local std::string address_cp437;   // keeps its room from one message to the next
    // The buffer still holds the recipient of the message before. Being thread_local, it is not
    // shared when two threads fill messages at once.
    address_cp437.clear();
    packet::append_address_text(address_cp437, address.from_name, header.from_user, address.from_node,
                                networks.name_of(header.from_net));
    set_stored_and_shown(message.from_stored, message.from, address_cp437, glyphs);
    address_cp437.clear();
    // Without a recipient the cleared buffer stays empty, so both recipient texts are emptied too
    // and a reused message keeps nothing of the last one.
    if (packet::has_recipient(header, address))
        packet::append_address_text(address_cp437, address.to_name, header.to_user, address.to_node,
                                    networks.name_of(header.to_net));
    set_stored_and_shown(message.to_stored, message.to, address_cp437, glyphs);
    set_stored_and_shown(message.title_stored, message.title, address.title, glyphs);
    set_stored_and_shown(message.date_text_stored, message.date_text, address.date_text, glyphs);
    message.text_length = header.text_length;
    message.posted.clear();
    platform::append_utc_iso8601(message.posted, header.posted_time);
}

ListedMessage listed_message(std::uint32_t number, const packet::MessageHeader& header,
                             const packet::AddressBlock& address, const packet::NetworkTable& networks,
                             const platform::GlyphTable& glyphs) {
    ListedMessage message;
    fill_listed_message(message, number, header, address, networks, glyphs);
    return message;
}

// The order of the appends is the line's format: eight columns parted by seven tabs. An empty text
// still gets its tab, so later columns keep their places.
void append_tab_line(std::string& out, const ListedMessage& message) {
    out += std::to_string(message.number);
    out += '\t';
    out += std::to_string(message.subtype);
    for (const std::string* text : {&message.from, &message.to, &message.title, &message.date_text}) {
        out += '\t';
        out += *text;
    }
    out += '\t';
    out += std::to_string(message.text_length);
    out += '\t';
    out += message.posted;
    out += '\n';
}

// Alternates between copying a run and escaping the one byte that ended it. For a"b the first run
// is a, the quote gets its backslash, i moves on to 2, and the run b reaches the end, which leaves
// only the closing quote to add. An empty text gives just the two quotes.
void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // What needs no escape is copied a run at a time.
        std::size_t run = i;
        while (run < text.size()) {
            // As unsigned, bytes from 0x80 up stay above the control range; a signed char would
            // make them negative, and parts of UTF-8 sequences would be escaped.
            const auto byte = static_cast<unsigned char>(text[run]);
            if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') break;
            ++run;
        }
        out.append(text.data() + i, run - i);
        if (run == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[run]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        }
        i = run + 1;
    }
    out += '"';
}

void append_json_object(std::string& out, const ListedMessage& message, std::string_view leading_fields) {
    out += '{';
    out += leading_fields;
    out += "\"number\":" + std::to_string(message.number);
    out += ",\"subtype\":" + std::to_string(message.subtype);
    struct Text {
        const char* name;
        const std::string* shown;
        const std::string* stored;
    };
    // The table points at the message's own strings, so nothing is copied. The names go out
    // unescaped and must hold no quote, backslash or control character.
    const Text texts[] = {{"from", &message.from, &message.from_stored},
                          {"to", &message.to, &message.to_stored},
                          {"title", &message.title, &message.title_stored},
                          {"date_text", &message.date_text, &message.date_text_stored}};
    for (const Text& text : texts) {
        out += ",\"";
        out += text.name;
        out += "\":";
        append_json_string(out, *text.shown);
        out += ",\"";
        out += text.name;
        out += "_stored\":";
        append_json_string(out, *text.stored);
    }
    out += ",\"text_length\":" + std::to_string(message.text_length);
    out += ",\"posted_time\":";
    append_json_string(out, message.posted);
    if (!message.damage.empty()) {
        out += ",\"damage\":[";
        for (std::size_t i = 0; i < message.damage.size(); ++i) {
            // Only the later defects get a comma in front, so one defect gives one object and no
            // stray comma.
            out += i == 0 ? "{\"offset\":" : ",{\"offset\":";
            out += std::to_string(message.damage[i].offset);
            out += ",\"defect\":";
            append_json_string(out, packet::defect_text(message.damage[i].kind));
            out += '}';
        }
        out += ']';
    }
    out += '}';
}

}  // namespace cli
