#include "search/packet_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/archive_member.h"
#include "packet/failure.h"
#include "packet/message_record.h"
#include "platform/files/files.h"
#include "search/shown_fields.h"

namespace search {

namespace {

// A chunk of a loose file: large enough for the longest record (a header,
// the longest distribution list, an address block and the longest text)
// with room to spare, small enough to stay in the processor's cache while it
// is searched.
constexpr std::size_t kChunkBytes = 1 << 20;
static_assert(kChunkBytes >= 2 * (packet::kHeaderSize + 0xFFFF * packet::kDistEntrySize + packet::kAddressBlockMax + 0xFFFF));

}  // namespace

bool PacketReader::open(const PacketSource& source, std::string& problem, archive::ArchiveReader& archives) {
    shown_ = source.shown;
    in_memory_.clear();
    from_memory_ = false;
    size_ = next_record_ = chunk_start_ = read_to_ = 0;
    messages_ = 0;
    carried_.clear();
    ended_ = false;
    if (source.in_archive) {
        auto bytes = archives.read(source.path, source.index, source.entry, problem);
        if (!bytes) {
            problem = "Can't read " + source.shown + " (" + problem + ")";
            return false;
        }
        in_memory_ = std::move(*bytes);
        from_memory_ = true;
        size_ = in_memory_.size();
        return true;
    }
    if (!file_.open(source.path)) {
        problem = "Can't access " + source.shown + " (" + std::strerror(errno) + ")";
        return false;
    }
    size_ = file_.size();
    return true;
}

bool PacketReader::next(PacketChunk& chunk, std::string& problem) {
    chunk.messages.clear();
    while (!ended_ && chunk.messages.empty()) {
        if (!fill(chunk, problem)) {
            ended_ = true;
            return false;
        }
        take_records(chunk);
    }
    if (!chunk.messages.empty()) return true;
    if (messages_ == 0 && size_ > 0) problem = "No messages in packet " + shown_;
    return false;
}

// The chunk's bytes: the record the last chunk could not hold whole, and
// what follows it.
bool PacketReader::fill(PacketChunk& chunk, std::string& problem) {
    if (from_memory_) {
        chunk.bytes = in_memory_;
        chunk_start_ = 0;
        read_to_ = size_;
        return true;
    }
    if (chunk.storage.size() < kChunkBytes) chunk.storage.resize(kChunkBytes);
    std::copy(carried_.begin(), carried_.end(), chunk.storage.begin());
    const std::size_t held = carried_.size();
    chunk_start_ = read_to_ - held;
    const std::size_t wanted = std::min(kChunkBytes - held, size_ - read_to_);
    const long long got = file_.read(read_to_, chunk.storage.data() + held, wanted);
    if (got < 0) {
        problem = "Can't read " + shown_ + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (static_cast<std::size_t>(got) < wanted) size_ = read_to_ + static_cast<std::size_t>(got);   // cut short meanwhile
    read_to_ += static_cast<std::size_t>(got);
    chunk.bytes = {chunk.storage.data(), held + static_cast<std::size_t>(got)};
    carried_.clear();
    return true;
}

// The records the chunk holds whole, found as the packet's scan finds them:
// a header, the distribution list stepped over, the address block (what the
// packet holds of it) and the text (what it holds of that).
void PacketReader::take_records(PacketChunk& chunk) {
    const std::uint8_t* const bytes = chunk.bytes.data();
    const std::size_t end = chunk_start_ + chunk.bytes.size();
    ChunkMessage message;
    for (;;) {
        const std::size_t at = next_record_;
        if (size_ < packet::kHeaderSize || at > size_ - packet::kHeaderSize) {
            ended_ = true;
            return;
        }
        if (at + packet::kHeaderSize > end) break;
        packet::decode_header(bytes + (at - chunk_start_), message.header);
        const std::size_t list_end = at + packet::kHeaderSize + std::size_t{message.header.dist_count} * packet::kDistEntrySize;
        const std::size_t block_start = std::min(list_end, size_);
        const std::size_t block_bytes = std::min(packet::kAddressBlockMax, size_ - block_start);
        if (block_start + block_bytes > end) break;
        const std::size_t text_start =
            block_start + packet::parse_address_block(bytes + (block_start - chunk_start_), block_bytes,
                                                      message.header.subtype, message.address);
        const std::size_t text_end = std::min<std::size_t>(text_start + message.header.text_length, size_);
        if (text_end > end) break;
        message.number = messages_++;
        message.text_offset = static_cast<std::uint32_t>(text_start - chunk_start_);
        message.text_length = static_cast<std::uint32_t>(text_end - text_start);
        chunk.messages.push_back(message);
        next_record_ = text_start + message.header.text_length;
    }
    carried_.assign(bytes + (next_record_ - chunk_start_), bytes + chunk.bytes.size());
}

MessageMatcher::MessageMatcher(const text::TextPattern& pattern, const std::vector<Field>& fields,
                               const packet::NetworkTable& networks, int columns, text::MatchInterrupt interrupted)
    : pattern_(pattern), matcher_(pattern, std::move(interrupted)), networks_(networks), columns_(columns) {
    if (pattern.literal()) filter_.emplace(*pattern.literal());
    if (fields.empty()) std::fill(std::begin(wanted_), std::end(wanted_), true);
    for (const Field field : fields) wanted_[static_cast<int>(field)] = true;
}

bool MessageMatcher::match_message(const PacketChunk& chunk, const ChunkMessage& kept, const TakeLine& take) {
    const std::uint32_t message = kept.number;
    if (wanted(Field::from)) {
        shown_address(field_, true, kept.header, kept.address, networks_);
        if (!match_line(message, Field::from, field_, take)) return !failure() && !interrupted();
    }
    if (wanted(Field::to)) {
        shown_address(field_, false, kept.header, kept.address, networks_);
        if (!match_line(message, Field::to, field_, take)) return !failure() && !interrupted();
    }
    if (wanted(Field::title)) {
        shown_text(field_, kept.address.title);
        if (!match_line(message, Field::title, field_, take)) return !failure() && !interrupted();
    }
    if (wanted(Field::text)) match_text(chunk, kept, take);
    return !failure() && !interrupted();
}

// A header field: one line when it matches. False to go no further.
bool MessageMatcher::match_line(std::uint32_t message, Field field, std::string_view line, const TakeLine& take) {
    if (filter_ && !filter_->line_may_hold(line)) return true;
    rows_.text.assign(line);
    rows_.text += '\n';
    rows_.starts.assign({0, static_cast<std::uint32_t>(rows_.text.size())});
    if (matcher_.first_match(rows_, 0, 0)) return take({message, field, 0, line});
    return !failure() && !interrupted();
}

// The text: each row that holds a match, once.
bool MessageMatcher::match_text(const PacketChunk& chunk, const ChunkMessage& kept, const TakeLine& take) {
    const std::uint32_t message = kept.number;
    const std::span<const std::uint8_t> text = chunk.text(kept);
    // Most texts of a search that finds little cannot hold the pattern's
    // literal at all, and are not laid out.
    if (filter_ && !filter_->may_hold(text)) return true;
    text::lay_out_text_rows(text, columns_, static_cast<int>(text.size() + 1), scratch_, rows_);
    if (!matcher_.may_match(rows_)) return true;
    std::size_t row = 0;
    while (row < rows_.count()) {
        const std::optional<text::RowMatch> match = matcher_.first_match(rows_, row, 0);
        if (!match) break;
        if (!take({message, Field::text, match->row, rows_.row(match->row)})) return false;
        row = match->row + 1;
    }
    return true;
}

}  // namespace search
