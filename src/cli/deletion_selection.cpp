/*
 * Decides which messages of a packet a deletion takes, in two stages that share one flag per
 * message. The patterns are compiled once in prepare(), which has to run before a chooser is
 * built, since the constructor makes its matchers from them. During the scan, record() flags
 * messages by title and names; afterwards chosen() adds the numbered ranges and reads the texts of
 * messages still unflagged. The chooser keeps references to the selection and the network table,
 * so both must outlive it.
 */
#include "cli/deletion_selection.h"

#include <algorithm>

#include "cli/inspected_packet.h"
#include "cli/list_lines.h"
#include "cli/show_message.h"

namespace cli {

bool MessageSelection::prepare(const CommandLine& command, std::string& problem) {
    numbers_ = command.delete_list;
    patterns_.clear();
    for (const FieldPattern& given : command.patterns) {
        Pattern pattern{given.field, {}};
        if (!pattern.compiled.compile(given.pattern)) {
            // PCRE2 counts the offset from 0 and the sentence counts from 1, so a fault at offset
            // 4 is told as character 5.
            problem = "--delete-matching " + std::string(match_field_name(given.field)) + "=: " +
                      pattern.compiled.error_text() + " at character " +
                      std::to_string(pattern.compiled.error_offset() + 1) + " of the pattern";
            return false;
        }
        patterns_.push_back(std::move(pattern));
    }
    return true;
}

struct MessageChooser::Matcher {
    MatchField field;
    text::PatternMatcher matcher;
};

MessageChooser::MessageChooser(const MessageSelection& selection, const packet::NetworkTable& networks)
    : selection_(selection), networks_(networks) {
    for (const MessageSelection::Pattern& pattern : selection.patterns()) {
        // Text patterns are set apart because they need the message's body, which chosen() reads
        // after the scan; the others are settled in record().
        std::unique_ptr<Matcher> matcher(new Matcher{pattern.field, text::PatternMatcher(pattern.compiled)});
        (pattern.field == MatchField::text ? text_matchers_ : header_matchers_).push_back(std::move(matcher));
    }
}

MessageChooser::~MessageChooser() = default;

// Whether the pattern matches somewhere in `text`, taken as one row.
bool MessageChooser::matches(Matcher& matcher, std::string_view text) {
    rows_.text.assign(text);
    rows_.text += '\n';
    // The starts hold the row's beginning and the end of the text, newline included: "Hi" gives 0
    // and 3.
    rows_.starts.assign({0, static_cast<std::uint32_t>(rows_.text.size())});
    const bool found = matcher.matcher.first_match(rows_, 0, 0).has_value();
    // The first failure is kept and later ones don't replace it. The scan goes on, but chosen()
    // then gives no result.
    if (matcher.matcher.failure() && !failure_) failure_ = *matcher.matcher.failure();
    return found;
}

void MessageChooser::record(std::uint32_t number, const packet::IndexEntry&, const packet::MessageHeader& header,
                            const packet::AddressBlock& address) {
    // The number counts from 0 here, so message 0 needs one slot; chosen() reads the same slots as
    // indexes.
    if (chosen_.size() <= number) chosen_.resize(number + 1, false);
    if (!text_matchers_.empty()) {
        if (text_lengths_.size() <= number) text_lengths_.resize(number + 1, 0);
        text_lengths_[number] = header.text_length;
    }
    for (const std::unique_ptr<Matcher>& matcher : header_matchers_) {
        if (matcher->field == MatchField::title) shown_text(field_, address.title);
        else shown_address(field_, matcher->field == MatchField::from, header, address, networks_);
        if (matches(*matcher, field_)) {
            chosen_[number] = true;
            return;
        }
    }
}

std::optional<std::vector<std::uint32_t>> MessageChooser::chosen(packet::OpenPacket& packet, std::string& problem) {
    const std::uint32_t count = packet.message_count();
    // Gives every message a flag, also those record() was not called for, and keeps the flags as
    // long as the packet's count.
    chosen_.resize(count, false);
    if (const auto& numbers = selection_.numbers()) {
        // Checked before any flag is set, because a range reaching past the count would make the
        // fill below write beyond the vector.
        const std::uint32_t highest = highest_message(*numbers);
        if (highest > count) {
            problem = no_such_message_text(packet.path, highest, count);
            return std::nullopt;
        }
        // Ranges count from 1 and include both ends: 7-9 sets indexes 6, 7 and 8. Overlapping
        // ranges just set a flag twice.
        for (const MessageRange& range : *numbers)
            std::fill(chosen_.begin() + range.first - 1, chosen_.begin() + range.last, true);
    }
    if (!text_matchers_.empty()) {
        text_lengths_.resize(count, 0);
        std::vector<std::uint8_t> text;
        for (std::uint32_t i = 0; i < count && !failure_; ++i) {
            // One match is enough, so a message already taken by number or header costs no read.
            if (chosen_[i]) continue;
            // The text as the viewer reads it: as far as the packet holds it.
            text.resize(text_lengths_[i]);
            text.resize(packet.file.read_at(packet.index[i].text_start, text.data(), text.size()));
            // Laid out as --show lays it out: every row the text makes.
            text::lay_out_text_rows(text, kPrintColumns, static_cast<int>(text.size() + 1), scratch_, rows_);
            for (const std::unique_ptr<Matcher>& matcher : text_matchers_) {
                if (!matcher->matcher.may_match(rows_)) continue;
                const bool found = matcher->matcher.first_match(rows_, 0, 0).has_value();
                if (matcher->matcher.failure() && !failure_) failure_ = *matcher->matcher.failure();
                if (found) {
                    chosen_[i] = true;
                    break;
                }
            }
        }
    }
    // A failure in either stage voids the whole choice, since a partial one could leave out
    // messages that match.
    if (failure_) {
        problem = "Can't match the patterns in " + packet.path + " (" + *failure_ + ")";
        return std::nullopt;
    }
    std::vector<std::uint32_t> indexes;
    for (std::uint32_t i = 0; i < count; ++i)
        if (chosen_[i]) indexes.push_back(i);
    return indexes;
}

}  // namespace cli
