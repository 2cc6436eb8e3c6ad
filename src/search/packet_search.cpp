#include "search/packet_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/archive_member.h"
#include "packet/failure.h"
#include "packet/packet_scan.h"
#include "platform/files/files.h"
#include "search/shown_fields.h"

namespace search {

namespace {

class HeaderKeeper : public packet::RecordObserver {
public:
    explicit HeaderKeeper(std::vector<LoadedPacket::Header>& kept) : kept_(kept) {}
    void record(std::uint32_t, const packet::IndexEntry&, const packet::MessageHeader& header,
                const packet::AddressBlock& address) override {
        kept_.push_back({header, address});
    }

private:
    std::vector<LoadedPacket::Header>& kept_;
};

bool read_bytes(const PacketSource& source, LoadedPacket& loaded, std::string& problem,
                archive::ArchiveReader& archives) {
    if (source.in_archive) {
        auto bytes = archives.read(source.path, source.index, source.entry, problem);
        if (!bytes) {
            problem = "Can't read " + source.shown + " (" + problem + ")";
            return false;
        }
        loaded.from_archive = std::move(*bytes);
        loaded.bytes = loaded.from_archive;
        return true;
    }
    auto bytes = platform::read_file_snapshot_at_once(source.path);
    if (!bytes) {
        problem = "Can't access " + source.shown + " (" + std::strerror(errno) + ")";
        return false;
    }
    loaded.from_file = std::move(*bytes);
    loaded.bytes = {loaded.from_file.data(), loaded.from_file.size()};
    return true;
}

}  // namespace

std::span<const std::uint8_t> LoadedPacket::text(std::uint32_t message) const {
    const std::size_t start =
        static_cast<std::size_t>(std::min<std::int64_t>(packet.index[message].text_start, bytes.size()));
    const std::size_t length = std::min<std::size_t>(headers[message].header.text_length, bytes.size() - start);
    return {bytes.data() + start, length};
}

bool load_packet(const PacketSource& source, LoadedPacket& loaded, std::string& problem,
                 archive::ArchiveReader& archives) {
    loaded.headers.clear();
    loaded.packet = packet::OpenPacket{};
    if (!read_bytes(source, loaded, problem, archives)) return false;
    if (loaded.bytes.empty()) return true;   // as a save leaves a packet without messages
    packet::OpenPacket& packet = loaded.packet;
    packet.path = source.shown;
    packet.length = static_cast<std::int64_t>(loaded.bytes.size());
    HeaderKeeper keeper(loaded.headers);
    loaded.headers.reserve(loaded.bytes.size() / 1024);   // a guess: most records are larger
    packet::ProgressReport silent;
    packet::scan_packet_bytes(packet, loaded.bytes, silent, &keeper);
    if (packet.message_count() == 0) {
        problem = "No messages in packet " + source.shown;
        return false;
    }
    return true;
}

MessageMatcher::MessageMatcher(const text::TextPattern& pattern, const std::vector<Field>& fields,
                               const packet::NetworkTable& networks, int columns, text::MatchInterrupt interrupted)
    : pattern_(pattern), matcher_(pattern, std::move(interrupted)), networks_(networks), columns_(columns) {
    if (pattern.literal()) filter_.emplace(*pattern.literal());
    if (fields.empty()) std::fill(std::begin(wanted_), std::end(wanted_), true);
    for (const Field field : fields) wanted_[static_cast<int>(field)] = true;
}

bool MessageMatcher::match_message(const LoadedPacket& loaded, std::uint32_t message, const TakeLine& take) {
    const LoadedPacket::Header& kept = loaded.headers[message];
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
    if (wanted(Field::text)) match_text(loaded, message, take);
    return !failure() && !interrupted();
}

// A header field: one line when it matches. False to go no further.
bool MessageMatcher::match_line(std::uint32_t message, Field field, std::string_view line, const TakeLine& take) {
    rows_.text.assign(line);
    rows_.text += '\n';
    rows_.starts.assign({0, static_cast<std::uint32_t>(rows_.text.size())});
    if (matcher_.first_match(rows_, 0, 0)) return take({message, field, 0, line});
    return !failure() && !interrupted();
}

// The text: each row that holds a match, once.
bool MessageMatcher::match_text(const LoadedPacket& loaded, std::uint32_t message, const TakeLine& take) {
    const std::span<const std::uint8_t> text = loaded.text(message);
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
