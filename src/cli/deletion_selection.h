// Which messages of a packet a scripted deletion takes: those that
// `--delete LIST` names, or those that any `--delete-matching FIELD=PATTERN`
// matches. The patterns follow the viewer's find (PCRE2, smartcase); the
// text is matched as --show lays it out, row by row, colour codes and escape
// sequences leaving nothing behind; names and titles as --list shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "packet/network_table.h"
#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "text/text_pattern.h"
#include "text/text_rows.h"

namespace cli {

// What the command line asks to be taken, compiled once for every packet.
class MessageSelection {
public:
    // False, with `problem` saying which pattern and why, when PCRE2 refuses one.
    bool prepare(const CommandLine& command, std::string& problem);

    struct Pattern {
        MatchField field;
        text::TextPattern compiled;
    };
    const std::optional<std::vector<MessageRange>>& numbers() const { return numbers_; }
    const std::vector<Pattern>& patterns() const { return patterns_; }

private:
    std::optional<std::vector<MessageRange>> numbers_;
    std::vector<Pattern> patterns_;
};

// Chooses the messages of one packet: the names and titles as the scan reads
// each record, the texts and the numbers once it is done.
class MessageChooser : public packet::RecordObserver {
public:
    MessageChooser(const MessageSelection& selection, const packet::NetworkTable& networks);
    ~MessageChooser() override;

    void record(std::uint32_t number, const packet::IndexEntry& entry, const packet::MessageHeader& header,
                const packet::AddressBlock& address) override;

    // The chosen messages' indexes (from 0, in packet order) of the scanned
    // `packet`. Nothing, with `problem` set, when a number lies past the
    // packet's end or a pattern could not be matched to its end.
    std::optional<std::vector<std::uint32_t>> chosen(packet::OpenPacket& packet, std::string& problem);

private:
    struct Matcher;
    bool matches(Matcher& matcher, std::string_view text);

    const MessageSelection& selection_;
    const packet::NetworkTable& networks_;
    std::vector<std::unique_ptr<Matcher>> header_matchers_, text_matchers_;
    std::vector<bool> chosen_;
    std::vector<std::uint16_t> text_lengths_;   // kept only when a text is matched
    std::string field_;                         // one field's text, its room reused
    text::TextRows rows_;
    text::ScreenBuffer scratch_;
    std::optional<std::string> failure_;
};

}  // namespace cli
