#include "app/message_listing.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/system.h"
#include "viewer/extract.h"

namespace app {

ListedMessage listed_message(std::uint32_t number, const packet::MessageHeader& header,
                             const packet::AddressBlock& address, const packet::NetworkTable& networks) {
    ListedMessage message;
    message.number = number;
    message.subtype = header.subtype;
    message.from = platform::cp437_text_to_utf8(viewer::address_text(
        address.from_name, header.from_user, address.from_node, networks.name_of(header.from_net)));
    if (viewer::has_recipient(header, address))
        message.to = platform::cp437_text_to_utf8(viewer::address_text(
            address.to_name, header.to_user, address.to_node, networks.name_of(header.to_net)));
    message.title = platform::cp437_text_to_utf8(address.title);
    message.date_text = platform::cp437_text_to_utf8(address.date_text);
    message.text_length = header.text_length;
    message.posted = platform::utc_iso8601(header.posted_time);
    return message;
}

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

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void append_json_object(std::string& out, const ListedMessage& message) {
    out += "{\"number\":" + std::to_string(message.number);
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
