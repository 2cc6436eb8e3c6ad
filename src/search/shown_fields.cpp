/*
 * Turns header text from code page 437 into the UTF-8 line that is listed and searched. An address
 * is first put together as code page 437 bytes, then goes the way a title does: colour codes are
 * taken out while one byte is still one character, and the rest is converted.
 */
#include "search/shown_fields.h"

#include "packet/message_text.h"
#include "platform/terminal/cp437.h"
#include "screen/ansi.h"

namespace search {

namespace {

bool has_colour_code(std::string_view cp437) { return cp437.find(static_cast<char>(screen::kColourLeadIn)) != cp437.npos; }

void set_utf8(std::string& field, std::string_view cp437) {
    field.clear();
    platform::append_cp437_as_utf8(field, cp437);
}

}  // namespace

std::string without_colour_codes(std::string_view cp437) {
    std::string shown;
    shown.reserve(cp437.size());
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        // The bytes A, 3, 5, B give AB; a lead-in at the very end is dropped alone.
        if (static_cast<std::uint8_t>(cp437[i]) == screen::kColourLeadIn)
            ++i;   // the code character goes with it, whichever it is
        else
            shown += cp437[i];
    }
    return shown;
}

void shown_text(std::string& out, std::string_view cp437) {
    if (has_colour_code(cp437)) set_utf8(out, without_colour_codes(cp437));
    else set_utf8(out, cp437);
}

void shown_address(std::string& out, bool sender, const packet::MessageHeader& header,
                   const packet::AddressBlock& address, const packet::NetworkTable& networks) {
    // Each thread reuses its own buffer, so it must be cleared first. Without a recipient it stays
    // empty, and so does `out`.
    thread_local std::string address_cp437;
    address_cp437.clear();
    if (sender)
        packet::append_address_text(address_cp437, address.from_name, header.from_user, address.from_node,
                                    networks.name_of(header.from_net));
    else if (packet::has_recipient(header, address))
        packet::append_address_text(address_cp437, address.to_name, header.to_user, address.to_node,
                                    networks.name_of(header.to_net));
    shown_text(out, address_cp437);
}

}  // namespace search
