/*
 * Turns a message's decoded header and address block into a ListedMessage of UTF-8 texts, then
 * writes that as a tab-separated line or a JSON object. The writers append to the caller's string
 * and never clear it, so one string can gather many messages. Conversion from code page 437
 * belongs to the filling step, since the writers pass bytes from 0x80 up through unchanged.
 */
#include "app/message_listing.h"

#include <cstdio>

#include "packet/message_text.h"
#include "platform/terminal/cp437.h"
#include "platform/system/system.h"

namespace app {

namespace {

// The clear is needed because the conversion appends. The source must not be a view of the field
// itself, which is emptied first.
void set_utf8(std::string& field, std::string_view cp437) {
    field.clear();
    platform::append_cp437_as_utf8(field, cp437);
}

// A code page 437 text made UTF-8 where it stands; printable ASCII, the
// usual case, is UTF-8 already.
void make_utf8(std::string& text) {
    // Where char is signed, bytes from 0x80 up are negative and caught by the first test; where it
    // is unsigned, the second catches them.
    for (const char c : text)
        if (c < 0x20 || c >= 0x7F) {
            // The assignment replaces the string being looped over, so the function must return at
            // once.
            text = platform::cp437_text_to_utf8(text);
            return;
        }
}

}  // namespace

// Every field set here is overwritten or cleared first, so a message can be reused for the next
// record without keeping old text.
void fill_listed_message(ListedMessage& message, std::uint32_t number, const packet::MessageHeader& header,
                         const packet::AddressBlock& address, const packet::NetworkTable& networks) {
    message.number = number;
    message.subtype = header.subtype;
    message.from.clear();
    packet::append_address_text(message.from, address.from_name, header.from_user, address.from_node,
                                networks.name_of(header.from_net));
    make_utf8(message.from);
    message.to.clear();
    // Without a recipient the text stays empty, and both writers still put out the field.
    if (packet::has_recipient(header, address))
        packet::append_address_text(message.to, address.to_name, header.to_user, address.to_node,
                                    networks.name_of(header.to_net));
    make_utf8(message.to);
    set_utf8(message.title, address.title);
    set_utf8(message.date_text, address.date_text);
    message.text_length = header.text_length;
    message.posted.clear();
    platform::append_utc_iso8601(message.posted, header.posted_time);
}

ListedMessage listed_message(std::uint32_t number, const packet::MessageHeader& header,
                             const packet::AddressBlock& address, const packet::NetworkTable& networks) {
    ListedMessage message;
    fill_listed_message(message, number, header, address, networks);
    return message;
}

void append_tab_line(std::string& out, const ListedMessage& message) {
    out += std::to_string(message.number);
    out += '\t';
    out += std::to_string(message.subtype);
    // An empty text still gets its tab, so a line's columns keep their places.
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

// For a"b the first run copies a, the quote goes out as \", and the second run copies b and ends
// the loop.
void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // What needs no escape is copied a run at a time.
        std::size_t run = i;
        while (run < text.size()) {
            // As a signed char, a UTF-8 byte would compare below 0x20 and be escaped wrongly.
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

// The leading fields go in verbatim, so they must be empty or finished JSON members ending in a
// comma. No separator follows the closing brace.
void append_json_object(std::string& out, const ListedMessage& message, std::string_view leading_fields) {
    out += '{';
    out += leading_fields;
    out += "\"number\":" + std::to_string(message.number);
    out += ",\"subtype\":" + std::to_string(message.subtype);
    const std::pair<const char*, const std::string*> texts[] = {
        {"from", &message.from}, {"to", &message.to}, {"title", &message.title}, {"date_text", &message.date_text}};
    for (const auto& [name, text] : texts) {
        out += ",\"";
        out += name;
        out += "\":";
        append_json_string(out, *text);
    }
    out += ",\"text_length\":" + std::to_string(message.text_length);
    out += ",\"posted_time\":";
    append_json_string(out, message.posted);
    out += '}';
}

}  // namespace app
