/*
 * Searches packets for a compiled pattern and writes the matching lines, a count or just a packet
 * name, as tab-separated lines or one JSON array. find_in_packets compiles the pattern, turns the
 * arguments into targets and passes them to search_all, which spreads them over threads and hands
 * the results back in target order on the calling thread, where they are reported or gathered for
 * output. A PacketSearch holds a matcher, a line buffer and an archive reader that its calls
 * change, so a thread makes one of its own. A large packet is split further, into chunks matched
 * by extra threads.
 */
#include "cli/packet_find.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "archive/archive_member.h"
#include "cli/inspected_packet.h"
#include "cli/list_lines.h"
#include "cli/listing_writer.h"
#include "cli/network_argument.h"
#include "cli/network_listing.h"
#include "cli/show_message.h"
#include "packet/failure.h"
#include "platform/system/system.h"
#include "search/packet_search.h"
#include "text/text_pattern.h"

namespace cli {

namespace {

constexpr int kMatched = 0;
constexpr int kNothing = 1;
constexpr int kUnreadable = 2;
constexpr int kBadUsage = 255;
// Caps both levels of threading: search_all starts at most this many packet threads, and each of
// those may start up to seven more for a large packet.
constexpr unsigned kMostThreads = 8;
// A packet this large is matched by several threads at once.
constexpr std::size_t kParallelPacketBytes = 8 * 1024 * 1024;

// A packet to search, and how its lines begin.
struct Target {
    PacketSource source;
    // Both strings must end in one separator, a tab and a comma, because a full line goes on after
    // them and the files-only output cuts that one character off again.
    LeadingColumns leading;
};

LeadingColumns leading_for_file(const std::string& shown) {
    LeadingColumns leading{shown + '\t', "\"packet\":"};
    append_json_string(leading.json, shown);
    leading.json += ',';
    return leading;
}

// What searching one packet gave: its output, ready to write, or why it
// could not be read.
struct Searched {
    std::string out;
    std::size_t lines = 0;
    // Test this before the other two: match_chunk can fail with `lines` already above zero.
    std::string problem;
};

class PacketSearch {
public:
    PacketSearch(const FindParameters& find, const text::TextPattern& pattern, const packet::NetworkTable& networks)
        : find_(find), pattern_(pattern), networks_(networks),
          matcher_(pattern, find.fields, networks, kPrintColumns) {}

    // An exception replaces the whole result, so lines gathered before it are not passed on as if
    // the packet had been searched to its end.
    Searched search(const Target& target) {
        Searched result;
        try {
            search_into(target, result);
        } catch (const packet::Failure& failure) {
            result = {{}, 0, unreadable_text(target.source.shown, failure)};
        } catch (const std::bad_alloc& no_room) {
            result = {{}, 0, unreadable_text(target.source.shown, no_room)};
        }
        return result;
    }

private:
    void search_into(const Target& target, Searched& result) {
        search::PacketReader reader;
        if (!reader.open(target.source, result.problem, archive_)) return;
        const unsigned threads = std::min(platform::usable_processors(), kMostThreads);
        // Splitting takes at least two threads, since the calling one only reads and the others
        // match.
        const bool matched = threads >= 2 && reader.size() >= kParallelPacketBytes
                                 ? match_in_parallel(target, reader, threads, result)
                                 : match_in_turn(target, reader, result);
        if (!matched) return;
        // add_line stores no text in either of these modes, it only counts, so the packet's single
        // line is built here. With both flags set the count wins.
        if (find_.count_only && result.lines > 0) {
            result.out.clear();
            begin_line(target);
            if (find_.json) line_ += "\"count\":" + std::to_string(result.lines) + "}";
            else line_ += std::to_string(result.lines) + "\n";
            result.out = line_;
        } else if (find_.files_only && result.lines > 0) {
            line_.clear();
            // The cut takes off the trailing comma: "packet":"a.net", becomes {"packet":"a.net"}.
            if (find_.json) line_ = "{" + target.leading.json.substr(0, target.leading.json.size() - 1) + "}";
            else line_ = target.leading.tab.substr(0, target.leading.tab.size() - 1) + "\n";
            result.out = line_;
        }
    }

    // The chunks one after the other on this thread; false with the problem set.
    bool match_in_turn(const Target& target, search::PacketReader& reader, Searched& result) {
        search::PacketChunk chunk;
        while (reader.next(chunk, result.problem)) {
            if (!match_chunk(target, chunk, result)) return false;
            if (find_.files_only && result.lines > 0) return true;   // one is enough to name the packet
        }
        // The reader stops the loop both at the packet's end and on a failure, and only the
        // problem tells them apart. After a failure the matches found so far are dropped.
        if (result.problem.empty()) return true;
        result.out.clear();
        result.lines = 0;
        return false;
    }

    // The chunk's messages into `result`; false when the matcher failed.
    bool match_chunk(const Target& target, const search::PacketChunk& chunk, Searched& result) {
        // Captures `result` by reference and gives false after the first hit when only names are
        // wanted; the break below then skips the chunk's remaining messages.
        const search::TakeLine take = [&](const search::LineHit& hit) {
            add_line(target, result, hit.message, hit.field, hit.line);
            return !find_.files_only;
        };
        for (const search::ChunkMessage& message : chunk.messages) {
            if (!matcher_.match_message(chunk, message, take)) {
                result.out.clear();
                result.problem = failure_text(target);
                return false;
            }
            if (find_.files_only && result.lines > 0) break;
        }
        return true;
    }

    // A large packet: this thread reads it chunk by chunk while the others
    // match the chunks, each with a search of its own; their lines are
    // joined in the chunks' order.
    bool match_in_parallel(const Target& target, search::PacketReader& reader, unsigned threads, Searched& result) {
        struct Piece {
            Searched searched;
            bool matched = true;
        };
        std::vector<std::unique_ptr<search::PacketChunk>> chunks;
        std::vector<search::PacketChunk*> free_chunks;
        // Twice as many chunks as threads bounds the memory a packet takes: with 4 threads, 8
        // chunks go round between the reader and 3 workers, and the reader waits when none is
        // free.
        for (unsigned i = 0; i < 2 * threads; ++i) {
            chunks.push_back(std::make_unique<search::PacketChunk>());
            free_chunks.push_back(chunks.back().get());
        }
        // Each job pairs the chunk with its index in `pieces`, so a worker knows where its result
        // belongs.
        std::deque<std::pair<std::size_t, search::PacketChunk*>> todo;
        std::deque<Piece> pieces;   // one a chunk, in order
        bool all_read = false;
        std::mutex mutex;
        std::condition_variable work_waiting, chunk_free;
        const auto work = [&] {
            PacketSearch search(find_, pattern_, networks_);
            for (;;) {
                std::pair<std::size_t, search::PacketChunk*> job;
                {
                    std::unique_lock lock(mutex);
                    work_waiting.wait(lock, [&] { return !todo.empty() || all_read; });
                    // The wait ends with an empty queue only once all_read is set, so jobs still
                    // queued at the end of reading are finished first.
                    if (todo.empty()) return;
                    job = todo.front();
                    todo.pop_front();
                }
                Piece piece;
                piece.matched = search.match_chunk(target, *job.second, piece.searched);
                {
                    const std::lock_guard lock(mutex);
                    // Stored by index, so the order in which workers finish does not matter. The
                    // chunk goes back to the free list only now, as the reader will overwrite it.
                    pieces[job.first] = std::move(piece);
                    free_chunks.push_back(job.second);
                }
                chunk_free.notify_one();
            }
        };
        std::vector<std::thread> workers;
        // Counts from 1 because the calling thread is the reader: 4 threads means 3 workers.
        for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
        std::string problem;
        for (std::size_t count = 0;; ++count) {
            search::PacketChunk* chunk = nullptr;
            {
                std::unique_lock lock(mutex);
                chunk_free.wait(lock, [&] { return !free_chunks.empty(); });
                chunk = free_chunks.back();
                free_chunks.pop_back();
            }
            if (!reader.next(*chunk, problem)) break;
            {
                const std::lock_guard lock(mutex);
                // The slot must exist before the job can be taken, and `count` equals its index
                // because one slot is added for each chunk read. Both happen under one lock.
                pieces.emplace_back();
                todo.emplace_back(count, chunk);
            }
            work_waiting.notify_one();
        }
        {
            const std::lock_guard lock(mutex);
            // Set under the mutex so that a worker cannot check the condition, miss the change and
            // then sleep through the notification.
            all_read = true;
        }
        work_waiting.notify_all();
        // The workers use this function's locals by reference, so they must end before any return.
        // After the join `pieces` is read without the lock.
        for (std::thread& worker : workers) worker.join();
        if (!problem.empty()) {
            result = {{}, 0, problem};
            return false;
        }
        for (Piece& piece : pieces) {
            if (!piece.matched) {
                result = {{}, 0, piece.searched.problem};
                return false;
            }
            // A separator goes only between two pieces that have output. If chunks 0 and 2 matched
            // and chunk 1 did not, the result is the first, one comma and the third. Tab-separated
            // lines end in their own newline and need none.
            if (find_.json && !result.out.empty() && !piece.searched.out.empty()) result.out += ",\n";
            result.out += piece.searched.out;
            result.lines += piece.searched.lines;
        }
        return true;
    }

    std::string failure_text(const Target& target) const {
        return "Can't match the pattern in " + target.source.shown + " (" + matcher_.failure().value_or("") + ")";
    }

    // Starts line_ afresh but keeps its storage for the next line. In JSON it opens a brace that
    // the caller has to close.
    void begin_line(const Target& target) {
        line_.clear();
        if (find_.json) line_ += "{" + target.leading.json;
        else line_ += target.leading.tab;
    }

    void add_line(const Target& target, Searched& result, std::uint32_t message, MatchField field,
                  std::string_view text) {
        // Counted before the early return, because the count and files-only modes rely on this
        // number alone.
        ++result.lines;
        if (find_.count_only || find_.files_only) return;
        begin_line(target);
        if (find_.json) {
            // `message` counts from 0 and the output from 1, so index 4 is written as number 5.
            line_ += "\"number\":" + std::to_string(message + 1) + ",\"field\":\"";
            line_ += match_field_name(field);
            line_ += "\",\"line\":";
            append_json_string(line_, text);
            line_ += "}";
            if (!result.out.empty()) result.out += ",\n";
        } else {
            line_ += std::to_string(message + 1);
            line_ += '\t';
            line_ += match_field_name(field);
            line_ += '\t';
            line_ += text;
            line_ += '\n';
        }
        result.out += line_;
    }

    // These are references: the parameters, pattern and networks must outlive the search and are
    // shared by all its threads.
    const FindParameters& find_;
    const text::TextPattern& pattern_;
    const packet::NetworkTable& networks_;
    search::MessageMatcher matcher_;
    std::string line_;
    // A node's archive read once for all its packets this search takes.
    archive::ArchiveReader archive_;
};

// The packets the arguments name, in order; false when any could not be
// made out (named on the error output). `bad_network` is set for a network
// the host does not have.
bool collect_targets(const FindParameters& find, const packet::NetworkTable& networks, const InspectorOutput& output,
                     std::vector<Target>& targets, bool& bad_network) {
    // A bad argument clears this but does not end the loop, so the remaining packets are still
    // collected and searched.
    bool all = true;
    for (const std::string& argument : find.packets) {
        if (is_network_argument(argument.c_str())) {
            const int status = visit_waiting_packets(argument, networks, output, [&](const WaitingPacket& waiting) {
                targets.push_back({waiting.source, leading_columns(waiting.columns)});
                return Visited::read;
            });
            if (status == kBadUsage) bad_network = true;
            if (status != 0) all = false;
            continue;
        }
        std::string problem;
        const PacketSource source = packet_source(argument, problem);
        if (!problem.empty()) {
            report_failure(output, problem, kUnreadable);
            all = false;
            continue;
        }
        targets.push_back({source, leading_for_file(source.shown)});
    }
    return all;
}

// Searches the targets on up to one thread per processor and hands each
// packet's result to `take` in the targets' order, as soon as it and all
// before it are done.
void search_all(const FindParameters& find, const text::TextPattern& pattern, const packet::NetworkTable& networks,
                const std::vector<Target>& targets, const std::function<void(Searched&)>& take) {
    const unsigned threads = std::min(platform::usable_processors(), kMostThreads);
    if (threads == 1 || targets.size() < 2) {
        PacketSearch search(find, pattern, networks);
        for (const Target& target : targets) {
            Searched result = search.search(target);
            take(result);
        }
        return;
    }
    std::vector<std::optional<Searched>> results(targets.size());
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    auto work = [&] {
        PacketSearch search(find, pattern, networks);
        // fetch_add gives each index to exactly one thread. A thread stops when its index is past
        // the last target.
        for (std::size_t i = next.fetch_add(1); i < targets.size(); i = next.fetch_add(1)) {
            Searched result = search.search(targets[i]);
            const std::lock_guard lock(mutex);
            results[i] = std::move(result);
            // One notification is enough, as only the calling thread waits on `ready`. If a later
            // packet finishes first, the predicate sends it back to waiting.
            ready.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::min<std::size_t>(threads, targets.size()); ++t) workers.emplace_back(work);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        std::optional<Searched> result;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return results[i].has_value(); });
            result = std::move(results[i]);
            // Moving out of an optional leaves it engaged, so the reset is what empties the slot.
            results[i].reset();
        }
        // Called outside the lock and on the calling thread alone, so `take` needs no locking and
        // slow output does not hold up the workers.
        take(*result);
    }
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

FindParameters find_parameters(const CommandLine& command) {
    // Filled by position: the order must follow the members of FindParameters. Three of them are
    // bool, so swapping those would still compile.
    return {command.find_pattern, command.find_fields, command.count_only, command.files_only, command.json,
            command.packets};
}

int find_in_packets(const FindParameters& find, const packet::NetworkTable& networks, const InspectorOutput& output) {
    text::TextPattern pattern;
    if (!pattern.compile(find.pattern))
        return report_failure(output,
                              "--find: " + pattern.error_text() + " at character " +
                                  std::to_string(pattern.error_offset() + 1) + " of the pattern",
                              kBadUsage);
    std::vector<Target> targets;
    bool bad_network = false;
    bool all_read = collect_targets(find, networks, output, targets, bad_network);
    // Returns before any search, so a bad network gives no matches and no JSON brackets even when
    // other arguments were good.
    if (bad_network) return kBadUsage;

    bool matched = false, any_written = false, written = true;
    std::string pending;
    // After one failed write the later ones are skipped, but `pending` is still cleared so that it
    // does not grow.
    const auto flush = [&] {
        if (written && !pending.empty() && !write_lines(output, pending)) written = false;
        pending.clear();
    };
    search_all(find, pattern, networks, targets, [&](Searched& result) {
        if (!result.problem.empty()) {
            report_failure(output, result.problem, kUnreadable);
            all_read = false;
            return;
        }
        if (result.lines == 0) return;
        matched = true;
        // The first packet with matches opens the array and later ones add a comma. With no match
        // at all the closing step writes an empty array instead.
        if (find.json) pending += any_written ? ",\n" : "[\n";
        any_written = true;
        pending += result.out;
        if (pending.size() >= 64 * 1024) flush();
    });
    if (find.json) pending += any_written ? "\n]\n" : "[]\n";
    flush();
    // The order ranks the statuses: failed output first, then an unreadable packet, even if others
    // matched, and only then whether anything was found.
    if (!written || std::fflush(output.out) != 0) return report_cannot_write(output);
    if (!all_read) return kUnreadable;
    return matched ? kMatched : kNothing;
}

}  // namespace cli
