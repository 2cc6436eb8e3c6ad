// The extract command: the message shown written to a text file the user
// names, with its Title, To and From lines before the text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packet/message_record.h"
#include "packet/network_table.h"

namespace viewer {

// "Name #user @node network", the To and From lines after their label (and
// the command-line listing's From and To): the name and its blank only when
// there is a name, the user part only for a user number other than 0.
std::string address_text(const char* name, std::uint32_t user, const char* node, const char* network);
void append_address_text(std::string& out, const char* name, std::uint32_t user, const char* node,
                         const char* network);

// Whether the message names a recipient, and so has a To line.
bool has_recipient(const packet::MessageHeader& header, const packet::AddressBlock& address);

// The header lines of an extract, without their line ends: Title, then an
// empty line and To when the message has a recipient, then From.
std::vector<std::string> extract_header_lines(const packet::MessageHeader& header,
                                              const packet::AddressBlock& address,
                                              const packet::NetworkTable& networks);

// What an extract writes: the header lines (no colour codes), each ended by
// CR LF, and the text exactly as the packet stores it.
std::string extract_file_bytes(const packet::MessageHeader& header, const packet::AddressBlock& address,
                               std::span<const std::uint8_t> text, const packet::NetworkTable& networks);

// How an extract ended.
struct ExtractOutcome {
    bool written = false;
    // When the file could not be created or written: what failed and why,
    // for the status line, as "Can't write file (No space left on device)".
    // Empty when nothing failed (a file written, no name, Q).
    std::string failure;
};

// Asks for a file name (a DOS path) and writes the message there; an existing
// file may be appended to or overwritten. A failure is told in the box until
// a key is pressed; its reason is left to the caller to show.
ExtractOutcome extract_message(const packet::MessageHeader& header, const packet::AddressBlock& address,
                               std::span<const std::uint8_t> text, const packet::NetworkTable& networks);

}  // namespace viewer
