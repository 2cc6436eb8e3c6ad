// The extract command: the message shown written to a text file the user
// names, with its Title, To and From lines before the text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "packet/message_record.h"
#include "packet/network_table.h"

namespace viewer {

// What an extract writes: the header lines (packet::extract_header_lines, no
// colour codes), each ended by CR LF, and the text exactly as the packet
// stores it.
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

// The same dialog for bytes already made (several messages' extracts one
// after another).
ExtractOutcome extract_to_file(const std::string& bytes);

}  // namespace viewer
