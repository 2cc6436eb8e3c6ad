#include "viewer/text_find.h"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "packet/message_record.h"
#include "viewer/text_renderer.h"

namespace viewer {

namespace {

// The packet is read in large blocks: a find passes through most of it, and
// one read per record would cost more than the matching.
constexpr std::size_t kWindowBytes = 4 * 1024 * 1024;
// How much text (a message counting as 256 bytes more) passes between two
// looks at the keyboard.
constexpr std::size_t kStopCheckBytes = 1024 * 1024;
constexpr std::size_t kMessageWeight = 256;

class PacketWindow {
public:
    explicit PacketWindow(platform::File& file) : file_(file) {}

    // Bytes [offset, offset + n) as far as the file holds them. Moving
    // forward (or backward), the block read next starts at (or ends near)
    // the bytes asked for.
    std::span<const std::uint8_t> bytes(std::int64_t offset, std::size_t n, bool forward) {
        if (!holds(offset, n)) fill(offset, n, forward);
        if (offset < start_) return {};
        const std::size_t from = static_cast<std::size_t>(offset - start_);
        if (from >= data_.size()) return {};
        return std::span<const std::uint8_t>(data_).subspan(from, std::min(n, data_.size() - from));
    }

private:
    bool holds(std::int64_t offset, std::size_t n) const {
        if (offset < start_) return false;
        const std::size_t from = static_cast<std::size_t>(offset - start_);
        // A block that ended early reached the end of the file.
        return from + n <= data_.size() || (at_end_ && from <= data_.size());
    }

    void fill(std::int64_t offset, std::size_t n, bool forward) {
        const std::size_t size = std::max(kWindowBytes, n);
        start_ = forward ? offset : std::max<std::int64_t>(0, offset + static_cast<std::int64_t>(n) -
                                                                  static_cast<std::int64_t>(size));
        data_.resize(size);
        const std::size_t read = file_.read_at(start_, data_.data(), size);
        data_.resize(read);
        at_end_ = read < size;
    }

    platform::File& file_;
    std::vector<std::uint8_t> data_;
    std::int64_t start_ = 0;
    bool at_end_ = false;
};

class MessageScan {
public:
    MessageScan(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns, const StopCheck& stop,
                bool forward)
        : packet_(packet),
          columns_(columns),
          buffer_rows_(columns > 0 ? static_cast<int>(buffer.size() / static_cast<std::size_t>(columns)) : 0),
          buffer_size_(buffer.size()),
          stop_(stop),
          forward_(forward),
          window_(packet.file) {}

    // The rows of message i as the viewer would show them.
    const TextRows& rows_of(std::uint32_t i) {
        const std::span<const std::uint8_t> text = text_of(i);
        if (!project_text_rows(text, columns_, buffer_rows_, rows_)) {
            if (scratch_.size() != buffer_size_) scratch_.assign(buffer_size_, 0);
            render_message_text(scratch_, columns_, text);
            rows_from_buffer(scratch_, columns_, rows_);
        }
        passed_ += text.size() + kMessageWeight;
        return rows_;
    }

    bool stop_asked() {
        if (passed_ < kStopCheckBytes) return false;
        passed_ = 0;
        return stop_ && stop_();
    }

private:
    // The text as the viewer reads it: text_length bytes from the text's start,
    // as far as the packet holds them; none when the header cannot be read.
    std::span<const std::uint8_t> text_of(std::uint32_t i) {
        const packet::IndexEntry& entry = packet_.index[i];
        const std::span<const std::uint8_t> head = window_.bytes(entry.record_start, packet::kHeaderSize, forward_);
        if (head.size() < packet::kHeaderSize) return {};
        packet::MessageHeader header;
        packet::decode_header(head.data(), header);
        return window_.bytes(entry.text_start, header.text_length, forward_);
    }

    packet::OpenPacket& packet_;
    const int columns_;
    const int buffer_rows_;
    const std::size_t buffer_size_;
    const StopCheck& stop_;
    const bool forward_;
    PacketWindow window_;
    TextRows rows_;
    ScreenBuffer scratch_;
    std::size_t passed_ = 0;
};

FindOutcome found(std::uint32_t message, const RowMatch& match) {
    return {FindOutcome::Kind::found, {message, match}, {}};
}

// A match that could not be completed ends the find rather than passing
// for "not found".
std::optional<FindOutcome> failed(const TextPattern& pattern) {
    if (!pattern.failure()) return std::nullopt;
    return FindOutcome{FindOutcome::Kind::failed, {}, *pattern.failure()};
}

}  // namespace

FindOutcome find_forward(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns, TextPattern& pattern,
                         const TextRows& shown, FindStart start, const StopCheck& stop) {
    if (auto match = pattern.first_match(shown, start.row, start.column)) return found(start.message, *match);
    if (auto failure = failed(pattern)) return *failure;

    MessageScan scan(packet, buffer, columns, stop, true);
    for (std::uint32_t i = start.message + 1; i < packet.message_count(); ++i) {
        const TextRows& rows = scan.rows_of(i);
        if (pattern.may_match(rows)) {
            if (auto match = pattern.first_match(rows, 0, 0)) return found(i, *match);
            if (auto failure = failed(pattern)) return *failure;
        }
        if (scan.stop_asked()) return {FindOutcome::Kind::stopped, {}, {}};
    }
    return {};
}

FindOutcome find_backward(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns, TextPattern& pattern,
                          const TextRows& shown, FindStart start, const StopCheck& stop) {
    if (auto match = pattern.last_match_before(shown, start.row, start.column)) return found(start.message, *match);
    if (auto failure = failed(pattern)) return *failure;

    constexpr std::size_t kWholeText = std::numeric_limits<std::size_t>::max();
    MessageScan scan(packet, buffer, columns, stop, false);
    for (std::uint32_t i = std::min(start.message, packet.message_count()); i-- > 0;) {
        const TextRows& rows = scan.rows_of(i);
        if (pattern.may_match(rows)) {
            if (auto match = pattern.last_match_before(rows, kWholeText, 0)) return found(i, *match);
            if (auto failure = failed(pattern)) return *failure;
        }
        if (scan.stop_asked()) return {FindOutcome::Kind::stopped, {}, {}};
    }
    return {};
}

}  // namespace viewer
