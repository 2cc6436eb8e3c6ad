// A message's addresses and header lines as text, the same wherever they are
// shown: the viewer's extract, the command-line listing and --show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet/message_record.h"
#include "packet/network_table.h"

namespace packet {

// "Name #user @node network", the To and From lines after their label (and
// the command-line listing's From and To): the name and its blank only when
// there is a name, the user part only for a user number other than 0.
std::string address_text(const char* name, std::uint32_t user, const char* node, const char* network);
void append_address_text(std::string& out, const char* name, std::uint32_t user, const char* node,
                         const char* network);

// Whether the message names a recipient, and so has a To line.
bool has_recipient(const MessageHeader& header, const AddressBlock& address);

// The header lines of an extract, without their line ends: Title, then an
// empty line and To when the message has a recipient, then From.
std::vector<std::string> extract_header_lines(const MessageHeader& header, const AddressBlock& address,
                                              const NetworkTable& networks);

}  // namespace packet
