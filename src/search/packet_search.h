// Finding a pattern in the messages of a packet without showing it: the
// packet read whole (a loose file, or an entry of a node's archive in
// memory), scanned, and each message's fields matched line by line. The
// command line's --find and the network find of the screen share it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_member.h"
#include "packet/message_record.h"
#include "packet/network_table.h"
#include "packet/open_packet.h"
#include "platform/files/files.h"
#include "text/raw_text_filter.h"
#include "text/screen_buffer.h"
#include "text/text_pattern.h"
#include "text/text_rows.h"

namespace search {

// What a pattern is matched against.
enum class Field {
    from,    // "name #user @node network", as --list shows it
    to,      // the same for the recipient (empty when there is none)
    title,   // as the header panel shows it, without colour codes
    text,    // the text laid out in rows, as the viewer or --show shows it
};

// Where a packet is: a file, or an entry of a node's archive.
struct PacketSource {
    std::string shown;            // how messages name it: the path, or ARCHIVE:ENTRY
    std::string path;             // the packet file, or the archive
    bool in_archive = false;
    std::string entry;            // the entry's name, for one in an archive
    std::int32_t index = -1;      // and its place there
};

// A packet read for a search: its bytes, its index and each message's
// header as the scan read them.
struct LoadedPacket {
    struct Header {
        packet::MessageHeader header;
        packet::AddressBlock address;
    };
    std::span<const std::uint8_t> bytes;   // in one of the two below
    std::vector<std::uint8_t> from_archive;
    platform::SnapshotBytes from_file;
    packet::OpenPacket packet;             // its file is not open: the scan read `bytes`
    std::vector<Header> headers;   // one per message

    std::uint32_t message_count() const { return packet.message_count(); }
    // The message's text as far as the packet holds it, as the viewer reads it.
    std::span<const std::uint8_t> text(std::uint32_t message) const;
};

// Reads and scans the packet into `loaded`. False with `problem` set when it
// cannot be read or holds no message; an empty file (as a save leaves a
// packet without messages) is true with no messages. What the scan cannot
// go on from is thrown as packet::Failure (std::bad_alloc for no room).
// `archives` keeps a node's archive open from one of its packets to the next.
bool load_packet(const PacketSource& source, LoadedPacket& loaded, std::string& problem,
                 archive::ArchiveReader& archives);

// One matching line: the message (from 0), the field, the row of the text
// (0 for a header field) and the line as it is shown, in UTF-8.
struct LineHit {
    std::uint32_t message = 0;
    Field field = Field::text;
    std::size_t row = 0;
    std::string_view line;
};
// Takes each line; false ends the message's lines.
using TakeLine = std::function<bool(const LineHit&)>;

// Matches one pattern; one for each thread that searches.
class MessageMatcher {
public:
    // `fields` empty: all four. The text is laid out `columns` cells wide.
    MessageMatcher(const text::TextPattern& pattern, const std::vector<Field>& fields,
                   const packet::NetworkTable& networks, int columns, text::MatchInterrupt interrupted = nullptr);

    // Each matching line of the message, in field order (from, to, title,
    // text) and each text row that holds a match once. False when the
    // matcher failed (failure()) or was interrupted.
    bool match_message(const LoadedPacket& loaded, std::uint32_t message, const TakeLine& take);

    const std::optional<std::string>& failure() const { return matcher_.failure(); }
    bool interrupted() const { return matcher_.interrupted(); }

private:
    bool wanted(Field field) const { return wanted_[static_cast<int>(field)]; }
    bool match_line(std::uint32_t message, Field field, std::string_view line, const TakeLine& take);
    bool match_text(const LoadedPacket& loaded, std::uint32_t message, const TakeLine& take);

    const text::TextPattern& pattern_;
    text::PatternMatcher matcher_;
    std::optional<text::RawTextFilter> filter_;   // where the pattern has a literal
    const packet::NetworkTable& networks_;
    int columns_;
    bool wanted_[4] = {};
    std::string field_;
    text::TextRows rows_;
    text::ScreenBuffer scratch_;
};

}  // namespace search
