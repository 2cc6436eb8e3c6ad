/*
 * Puts a message's addresses into words: the header lines of an extract take their To and From
 * from the same address builder, so both follow one format.
 */
#include "packet/message_text.h"

namespace packet {

// Adds to what `out` already holds. Ann, 12, 5 and Net give "Ann #12 @5 Net"; without a name and
// with user 0 it is "@5 Net".
void append_address_text(std::string& out, const char* name, std::uint32_t user, const char* node,
                         const char* network) {
    if (name[0] != '\0') {
        out += name;
        out += ' ';
    }
    if (user != 0) {
        out += '#';
        out += std::to_string(user);
        out += ' ';
    }
    out += '@';
    out += node;
    out += ' ';
    out += network;
}

std::string address_text(const char* name, std::uint32_t user, const char* node, const char* network) {
    std::string line;
    append_address_text(line, name, user, node, network);
    return line;
}

// A user number alone is enough, so a message to user 12 without a name still gets its To line.
bool has_recipient(const MessageHeader& header, const AddressBlock& address) {
    return header.to_user != 0 || address.to_name[0] != '\0';
}

std::vector<std::string> extract_header_lines(const MessageHeader& header, const AddressBlock& address,
                                              const NetworkTable& networks) {
    std::vector<std::string> lines{std::string("Title     : ") + address.title};
    if (has_recipient(header, address)) {
        lines.emplace_back();
        // A network number outside the table has an empty name, so the line then ends in a blank.
        lines.push_back("To        : " + address_text(address.to_name, header.to_user, address.to_node,
                                                      networks.name_of(header.to_net)));
    }
    lines.push_back("From      : " + address_text(address.from_name, header.from_user, address.from_node,
                                                  networks.name_of(header.from_net)));
    return lines;
}

}  // namespace packet
