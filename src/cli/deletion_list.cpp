/*
 * Words a --delete list for the command line: the packet parser turns the text into ranges or
 * gives a fault code, and here that code becomes a sentence quoting the text.
 */
#include "cli/deletion_list.h"

namespace cli {

std::optional<std::vector<MessageRange>> parse_message_list(std::string_view text, std::string& problem) {
    packet::MessageListFault fault = packet::MessageListFault::none;
    std::optional<std::vector<MessageRange>> ranges = packet::parse_message_list(text, fault);
    if (ranges) {
        problem.clear();
        return ranges;
    }
    // Stays empty for a text that is no list, as the sentence already shows the accepted forms.
    const char* why = "";
    switch (fault) {
        case packet::MessageListFault::zero: why = " (messages count from 1)"; break;
        case packet::MessageListFault::backwards: why = " (a range runs from the lower number)"; break;
        case packet::MessageListFault::not_a_list:
        case packet::MessageListFault::none: break;
    }
    problem = "--delete takes message numbers and ranges such as 3, 7-9 or 2,5,10-12, not \"" + std::string(text) +
              "\"" + why;
    return std::nullopt;
}

}  // namespace cli
