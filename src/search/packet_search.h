// Finding a pattern in the messages of a packet without showing it: the
// packet read in chunks of whole records (a loose file a stretch at a time,
// an entry of a node's archive in memory), and each message's fields
// matched line by line. The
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

// One message of a chunk: its header as the scan reads it, and where its
// text lies in the chunk's bytes.
struct ChunkMessage {
    std::uint32_t number = 0;          // from 0, in the packet
    packet::MessageHeader header;
    packet::AddressBlock address;
    std::uint32_t text_offset = 0;
    std::uint32_t text_length = 0;     // as far as the packet holds it, as the viewer reads it
};

// Whole records of a packet, in order.
struct PacketChunk {
    std::span<const std::uint8_t> bytes;   // in `storage`, or in the reader's memory
    std::vector<std::uint8_t> storage;
    std::vector<ChunkMessage> messages;

    std::span<const std::uint8_t> text(const ChunkMessage& message) const {
        return bytes.subspan(message.text_offset, message.text_length);
    }
};

// Reads a packet for a search a chunk of whole records at a time: a loose
// file a stretch at a time into the chunk's memory (kept from one chunk to
// the next), an archive entry out of the archive into memory. The records
// are those the packet's scan finds, numbered as it numbers them.
class PacketReader {
public:
    // Starts on a packet (one after the other). False with `problem` set
    // when it cannot be read.
    // `archives` keeps a node's archive open from one of its packets to the next.
    bool open(const PacketSource& source, std::string& problem, archive::ArchiveReader& archives);
    // The next records into `chunk`; false at the end of the packet, with
    // `problem` set for a read error or a packet that holds no message (an
    // empty file, as a save leaves a packet without messages, has none and
    // is no problem).
    bool next(PacketChunk& chunk, std::string& problem);
    std::size_t size() const { return size_; }

private:
    bool fill(PacketChunk& chunk, std::string& problem);
    void take_records(PacketChunk& chunk);

    std::string shown_;
    platform::SnapshotReader file_;
    std::vector<std::uint8_t> in_memory_;   // an archive's entry
    bool from_memory_ = false;
    std::size_t size_ = 0;
    std::size_t next_record_ = 0;    // where the next record starts in the packet
    std::size_t chunk_start_ = 0;    // where the chunk's bytes start in the packet
    std::size_t read_to_ = 0;        // how far the packet has been read
    std::uint32_t messages_ = 0;
    std::vector<std::uint8_t> carried_;   // the start of a record the last chunk could not hold whole
    bool ended_ = false;
};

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
    bool match_message(const PacketChunk& chunk, const ChunkMessage& message, const TakeLine& take);

    const std::optional<std::string>& failure() const { return matcher_.failure(); }
    bool interrupted() const { return matcher_.interrupted(); }

private:
    bool wanted(Field field) const { return wanted_[static_cast<int>(field)]; }
    bool match_line(std::uint32_t message, Field field, std::string_view line, const TakeLine& take);
    bool match_text(const PacketChunk& chunk, const ChunkMessage& message, const TakeLine& take);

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
