// A message's header fields as --list shows them and a search matches them:
// UTF-8, each code page 437 byte as its glyph, colour codes left out.
#pragma once

#include <string>
#include <string_view>

#include "packet/message_record.h"
#include "packet/network_table.h"

namespace search {

// A code page 437 text as the screen shows it in one line: each colour code
// (the lead-in byte 3 and the code character after it) dropped, every other
// byte kept. Control characters stay bytes, for the caller to show as glyphs.
std::string without_colour_codes(std::string_view cp437);

// The sender's (or recipient's) address text and a title as --list shows
// them, in UTF-8 without colour codes, into `out` (its room kept): what a
// search by pattern matches, without the rest of a listed message.
void shown_address(std::string& out, bool sender, const packet::MessageHeader& header,
                   const packet::AddressBlock& address, const packet::NetworkTable& networks);
void shown_text(std::string& out, std::string_view cp437);

}  // namespace search
