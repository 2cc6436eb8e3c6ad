#include "viewer/text_find.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "packet/message_record.h"
#include "text/control_lines.h"

namespace viewer {

namespace {

// The packet is read in large blocks: a find passes through most of it, and
// one read per record would cost more than the matching.
constexpr std::size_t kWindowBytes = 4 * 1024 * 1024;
// Working alone, the keyboard is looked at between two messages once this
// much text (a message counting as 256 bytes more) has passed, or the time
// below; and inside a match that backtracks long (text/text_pattern.h).
constexpr std::size_t kStopCheckBytes = 1024 * 1024;
constexpr std::size_t kMessageWeight = 256;
// A longer stretch of the packet is shared out in pieces of this size among
// threads, one per processor; the keyboard is looked at every 20 ms, and the
// threads see a stop inside their matches too.
constexpr std::int64_t kParallelBytes = 8 * 1024 * 1024;
constexpr std::size_t kPieceBytes = 1024 * 1024;
constexpr unsigned kMostThreads = 8;
constexpr auto kStopCheckInterval = std::chrono::milliseconds(20);

constexpr std::size_t kWholeText = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

class PacketWindow {
public:
    PacketWindow(platform::File& file, std::size_t size) : file_(file), size_(size) {}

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
        const std::size_t size = std::max(size_, n);
        start_ = forward ? offset : std::max<std::int64_t>(0, offset + static_cast<std::int64_t>(n) -
                                                                  static_cast<std::int64_t>(size));
        data_.resize(size);
        data_.resize(file_.read_at(start_, data_.data(), size));  // positioned: other readers may share the file
        at_end_ = data_.size() < size;
    }

    platform::File& file_;
    const std::size_t size_;
    std::vector<std::uint8_t> data_;
    std::int64_t start_ = 0;
    bool at_end_ = false;
};

// What matching one message gave.
struct MessageResult {
    std::optional<text::RowMatch> match;
    std::optional<std::string> failure;
    bool interrupted = false;   // a match given up on the matcher's interrupt
};

// Lays out and matches messages one at a time; one for each thread.
class MessageScan {
public:
    MessageScan(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns, text::ControlLines control,
                const text::TextPattern& pattern, bool forward, std::size_t window_bytes,
                text::MatchInterrupt interrupted)
        : packet_(packet),
          columns_(columns),
          control_(control),
          buffer_rows_(columns > 0 ? static_cast<int>(buffer.size() / static_cast<std::size_t>(columns)) : 0),
          forward_(forward),
          matcher_(pattern, std::move(interrupted)),
          window_(packet.file, window_bytes) {}

    // The first (forward) or last (backward) match in message i.
    MessageResult match_in(std::uint32_t i) {
        std::span<const std::uint8_t> bytes = text_of(i);
        passed_ += bytes.size() + kMessageWeight;
        // Without its control lines only while they are hidden: else the
        // text is laid out where it lies in the packet, uncopied.
        if (control_ == text::ControlLines::hidden) {
            laid_out_ = text::text_to_lay_out(bytes, control_);
            bytes = laid_out_;
        }
        text::lay_out_text_rows(bytes, columns_, buffer_rows_, scratch_, rows_);
        MessageResult result;
        if (matcher_.may_match(rows_))
            result.match =
                forward_ ? matcher_.first_match(rows_, 0, 0) : matcher_.last_match_before(rows_, kWholeText, 0);
        result.failure = matcher_.failure();
        result.interrupted = matcher_.interrupted();
        return result;
    }

    // Text passed since the last call.
    std::size_t take_passed() { return std::exchange(passed_, 0); }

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
    const text::ControlLines control_;
    const int buffer_rows_;
    const bool forward_;
    text::PatternMatcher matcher_;
    PacketWindow window_;
    text::TextRows rows_;
    std::vector<std::uint8_t> laid_out_;
    ScreenBuffer scratch_;
    std::size_t passed_ = 0;
};

FindOutcome found(std::uint32_t message, const text::RowMatch& match) {
    return {FindOutcome::Kind::found, {message, match}, {}};
}

FindOutcome failed(const std::string& failure) { return {FindOutcome::Kind::failed, {}, failure}; }

FindOutcome stopped() { return {FindOutcome::Kind::stopped, {}, {}}; }

// The messages a find goes through after the one shown, in its direction.
struct MessageRun {
    std::uint32_t first = 0;   // the first one taken
    std::uint32_t count = 0;
    bool forward = true;
    std::uint32_t at(std::uint32_t k) const { return forward ? first + k : first - k; }
};

// An event (a match or a failure) in the k-th message of a run, or none.
struct Event {
    std::uint32_t position = 0;
    MessageResult result;
};

FindOutcome outcome_of(const MessageRun& run, const Event& event) {
    if (event.result.failure) return failed(*event.result.failure);
    return found(run.at(event.position), *event.result.match);
}

FindOutcome scan_alone(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns, text::ControlLines control,
                       const text::TextPattern& pattern, const MessageRun& run, const StopCheck& stop) {
    MessageScan scan(packet, buffer, columns, control, pattern, run.forward, kWindowBytes, stop);
    std::size_t passed = 0;
    auto looked = std::chrono::steady_clock::now();
    for (std::uint32_t k = 0; k < run.count; ++k) {
        MessageResult result = scan.match_in(run.at(k));
        if (result.interrupted) return stopped();
        if (result.match || result.failure) return outcome_of(run, {k, std::move(result)});
        passed += scan.take_passed();
        if (!stop) continue;
        // Slow matching passes little text in a long time.
        if (passed >= kStopCheckBytes || std::chrono::steady_clock::now() - looked >= kStopCheckInterval) {
            passed = 0;
            if (stop()) return stopped();
            looked = std::chrono::steady_clock::now();
        }
    }
    return {};
}

// Pieces of the run of about kPieceBytes each, as positions [from, to).
std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces_of(const packet::OpenPacket& packet,
                                                               const MessageRun& run) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces;
    std::uint32_t from = 0;
    std::int64_t piece_start = packet.index[run.at(0)].record_start;
    for (std::uint32_t k = 1; k < run.count; ++k) {
        const std::int64_t at = packet.index[run.at(k)].record_start;
        if (static_cast<std::size_t>(std::abs(at - piece_start)) >= kPieceBytes) {
            pieces.emplace_back(from, k);
            from = k;
            piece_start = at;
        }
    }
    pieces.emplace_back(from, run.count);
    return pieces;
}

// Threads take the pieces in order; the event of the earliest piece that has
// one is the find's. A thread gives up a piece once an earlier one has an
// event, so a match near the start costs little more than alone.
FindOutcome scan_shared(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns, text::ControlLines control,
                        const text::TextPattern& pattern, const MessageRun& run, const StopCheck& stop,
                        unsigned threads) {
    const auto pieces = pieces_of(packet, run);
    std::atomic<std::size_t> next_piece{0};
    std::atomic<std::size_t> event_piece{kNone};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads;
    Event event;

    auto work = [&] {
        std::size_t piece = 0;
        // A match under way is given up too when the piece is no longer wanted.
        MessageScan scan(packet, buffer, columns, control, pattern, run.forward, kPieceBytes,
                         [&] { return stopping.load() || piece > event_piece.load(); });
        for (;;) {
            piece = next_piece.fetch_add(1);
            if (piece >= pieces.size() || piece > event_piece.load() || stopping.load()) break;
            for (std::uint32_t k = pieces[piece].first; k < pieces[piece].second; ++k) {
                if (stopping.load() || piece > event_piece.load()) break;
                MessageResult result = scan.match_in(run.at(k));
                if (result.interrupted) break;   // the matcher takes no more: so is this thread
                if (!result.match && !result.failure) continue;
                const std::lock_guard lock(mutex);
                if (piece < event_piece.load()) {
                    event_piece.store(piece);
                    event = {k, std::move(result)};
                }
                break;
            }
        }
        const std::lock_guard lock(mutex);
        --running;
        finished.notify_one();
    };

    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
    {
        // The keyboard is looked at once at the start, then every interval.
        std::unique_lock lock(mutex);
        while (running > 0) {
            lock.unlock();
            if (!stopping.load() && stop && stop()) stopping.store(true);
            lock.lock();
            finished.wait_for(lock, kStopCheckInterval, [&] { return running == 0; });
        }
    }
    for (std::thread& worker : workers) worker.join();
    if (stopping.load()) return stopped();
    if (event_piece.load() == kNone) return {};
    return outcome_of(run, event);
}

FindOutcome scan_messages(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns,
                          text::ControlLines control, const text::TextPattern& pattern, const MessageRun& run, const StopCheck& stop) {
    if (run.count == 0) return {};
    const std::int64_t span = std::abs(packet.index[run.at(run.count - 1)].record_start -
                                       packet.index[run.at(0)].record_start);
    const unsigned threads = std::min(std::thread::hardware_concurrency(), kMostThreads);
    if (span < kParallelBytes || threads < 2) return scan_alone(packet, buffer, columns, control, pattern, run, stop);
    return scan_shared(packet, buffer, columns, control, pattern, run, stop, threads);
}

}  // namespace

FindOutcome find_forward(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns,
                         text::ControlLines control, const text::TextPattern& pattern, const text::TextRows& shown, FindStart start, const StopCheck& stop) {
    text::PatternMatcher matcher(pattern, stop);
    if (auto match = matcher.first_match(shown, start.row, start.column)) return found(start.message, *match);
    if (matcher.interrupted()) return stopped();
    if (matcher.failure()) return failed(*matcher.failure());
    const std::uint32_t count = packet.message_count();
    const MessageRun run{start.message + 1, start.message + 1 < count ? count - start.message - 1 : 0, true};
    return scan_messages(packet, buffer, columns, control, pattern, run, stop);
}

FindOutcome find_backward(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns,
                          text::ControlLines control, const text::TextPattern& pattern, const text::TextRows& shown, FindStart start, const StopCheck& stop) {
    text::PatternMatcher matcher(pattern, stop);
    if (auto match = matcher.last_match_before(shown, start.row, start.column)) return found(start.message, *match);
    if (matcher.interrupted()) return stopped();
    if (matcher.failure()) return failed(*matcher.failure());
    const std::uint32_t before = std::min(start.message, packet.message_count());
    const MessageRun run{before > 0 ? before - 1 : 0, before, false};
    return scan_messages(packet, buffer, columns, control, pattern, run, stop);
}

MatchingMessages find_all_messages(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns,
                                   text::ControlLines control, const text::TextPattern& pattern,
                                   const StopCheck& stop) {
    MatchingMessages all;
    MessageScan scan(packet, buffer, columns, control, pattern, true, kWindowBytes, stop);
    std::size_t passed = 0;
    auto looked = std::chrono::steady_clock::now();
    for (std::uint32_t i = 0; i < packet.message_count(); ++i) {
        const MessageResult result = scan.match_in(i);
        if (result.interrupted) {
            all.kind = FindOutcome::Kind::stopped;
            return all;
        }
        if (result.failure) {
            all.kind = FindOutcome::Kind::failed;
            all.failure = *result.failure;
            return all;
        }
        if (result.match) all.messages.push_back(i);
        passed += scan.take_passed();
        if (stop && (passed >= kStopCheckBytes || std::chrono::steady_clock::now() - looked >= kStopCheckInterval)) {
            passed = 0;
            if (stop()) {
                all.kind = FindOutcome::Kind::stopped;
                return all;
            }
            looked = std::chrono::steady_clock::now();
        }
    }
    all.kind = all.messages.empty() ? FindOutcome::Kind::not_found : FindOutcome::Kind::found;
    return all;
}

}  // namespace viewer
