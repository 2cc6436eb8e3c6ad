/*
 * Searches the waiting packets of a node table for a text pattern and gathers the matching rows
 * into one NetworkFind. find_in_network counts the packets, then picks either a walk on the
 * calling thread or a set of worker threads. Both run search_packet on one packet at a time and
 * pass its result through take_result on the calling thread, in table order, so hits and progress
 * come in the same order either way. The workers share a node counter, a halt flag and one
 * mutex-guarded slot per node.
 */
#include "netpick/network_find.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "host/node_packets.h"
#include "packet/failure.h"
#include "platform/terminal/cp437.h"
#include "search/packet_search.h"
#include "search/shown_fields.h"

namespace netpick {

namespace {

// Messages between two looks at the keyboard inside one packet.
constexpr std::uint32_t kMessagesBetweenStops = 64;
// Fewer packets than this are searched on the calling thread alone.
constexpr std::size_t kPacketsWorthThreads = 16;

search::PacketSource source_of(const host::NodeEntry& node, const host::PacketEntry& packet,
                               const host::NetworkSettings& settings) {
    search::PacketSource source;
    const std::string name = host::packet_file_name(packet.letter, node.node_number);
    if (packet.in_zip) {
        source.path = host::node_file_path(settings, 'Z', node.node_number);
        source.in_archive = true;
        source.entry = name;
        // Two entries of one name get the same path and name here, so only the index tells them
        // apart.
        source.index = packet.zip_index;
        source.shown = source.path + ":" + name;
    } else {
        source.path = host::node_file_path(settings, packet.letter, node.node_number);
        source.shown = source.path;
    }
    return source;
}

// Text with no code page 437 form keeps its UTF-8 bytes, so the hit still has its line.
std::string as_cp437(std::string_view utf8) {
    return platform::utf8_text_to_cp437(utf8).value_or(std::string(utf8));
}

// What searching one packet gave.
struct PacketResult {
    std::vector<NetworkHit> hits;
    std::string problem;
    bool stopped = false;
};

// One packet's hits; `stop` is asked every so many messages.
PacketResult search_packet(std::size_t n, std::size_t p, const search::PacketSource& source,
                           search::MessageMatcher& matcher, archive::ArchiveReader& archives, const FindStop& stop) {
    // Declared outside the try, so that hits gathered before an exception are still returned
    // beside the problem.
    PacketResult result;
    try {
        search::PacketReader reader;
        search::PacketChunk chunk;
        if (!reader.open(source, result.problem, archives)) return result;
        const search::TakeLine take = [&](const search::LineHit& hit) {
            // The hit carries a message number, not a position in the chunk, hence the lookup. Its
            // result is used directly: take must be called only for messages of the current chunk.
            const search::ChunkMessage& message = *std::find_if(
                chunk.messages.begin(), chunk.messages.end(), [&](const auto& m) { return m.number == hit.message; });
            result.hits.push_back({n, p, hit.message, hit.row, search::without_colour_codes(message.address.title),
                                   as_cp437(hit.line)});
            return true;
        };
        while (reader.next(chunk, result.problem)) {
            for (const search::ChunkMessage& message : chunk.messages) {
                // Numbers start at 0, so stop is asked at messages 63, 127 and so on, before that
                // message is matched. A packet of 63 messages or fewer gets no look here.
                if ((message.number + 1) % kMessagesBetweenStops == 0 && stop()) {
                    result.stopped = true;
                    return result;
                }
                if (!matcher.match_message(chunk, message, take)) {
                    // False means either that the matcher's own stop answered true or that
                    // matching failed. Only a failure is reported, and it ends this packet alone:
                    // the find goes on with the next.
                    if (matcher.interrupted()) result.stopped = true;
                    else result.problem = "Can't match the pattern in " + source.shown + " (" +
                                          matcher.failure().value_or("") + ")";
                    return result;
                }
            }
        }
    } catch (const packet::Failure& failure) {
        result.problem = failure.message;
    } catch (const std::bad_alloc&) {
        result.problem = "Not enough memory for " + source.shown;
    }
    return result;
}

// Takes a packet's result into the find: false when it was stopped.
bool take_result(NetworkFind& find, PacketResult& result, const FindProgress& progress) {
    find.hits.insert(find.hits.end(), std::make_move_iterator(result.hits.begin()),
                     std::make_move_iterator(result.hits.end()));
    if (!result.problem.empty()) find.problems.push_back(result.problem);
    // A stopped packet is not counted as searched, though the hits it gave before the stop were
    // added above. A packet with a problem is counted.
    if (result.stopped) {
        find.stopped = true;
        return false;
    }
    ++find.searched;
    if (progress) progress(find.searched, find.packets, find.hits.size());
    return true;
}

// Workers may call this at the same moment: a local static is initialised once even then, and the
// reference stays valid for all of them.
const packet::NetworkTable& no_names() {
    static const packet::NetworkTable kNoNames;   // the text alone is matched: no address is shown
    return kNoNames;
}

NetworkFind find_in_turn(const host::NodeTable& table, const host::NetworkSettings& settings,
                         const text::TextPattern& pattern, int columns, const FindProgress& progress,
                         const FindStop& stop, NetworkFind& find) {
    // The matcher gets stop as well, so that a long match within one message can be broken off.
    search::MessageMatcher matcher(pattern, {search::Field::text}, no_names(), columns, stop);
    archive::ArchiveReader archives;
    for (std::size_t n = 0; n < table.size(); ++n) {
        const host::NodeEntry& node = table[n];
        for (std::size_t p = 0; p < node.packets.size(); ++p) {
            if (stop()) {
                find.stopped = true;
                return find;
            }
            PacketResult result = search_packet(n, p, source_of(node, node.packets[p], settings), matcher, archives, stop);
            if (!take_result(find, result, progress)) return find;
        }
    }
    return find;
}

// The nodes shared out among threads (a node's packets on one, which reads
// its archive once), their results taken in the nodes' order on this one,
// which alone looks at `stop`: once before each packet it takes, and while
// it waits long for one.
NetworkFind find_in_parallel(const host::NodeTable& table, const host::NetworkSettings& settings,
                             const text::TextPattern& pattern, int columns, const FindProgress& progress,
                             const FindStop& stop, unsigned threads, NetworkFind& find) {
    constexpr auto kLookWhileWaiting = std::chrono::milliseconds(30);
    std::atomic<bool> halt{false};
    // Each worker draws its next node with one atomic increment, so no node is searched twice and
    // a worker done with a small node moves straight on. With 3 nodes, drawing index 3 ends a
    // worker's loop.
    std::atomic<std::size_t> next_node{0};
    // Sized before the workers start and not resized after. A slot without a value is a node not
    // finished yet; slots are touched only under the mutex.
    std::vector<std::optional<std::vector<PacketResult>>> done(table.size());
    std::mutex mutex;
    std::condition_variable ready;
    // Relaxed order is enough: the flag guards no other data, as results are handed over under the
    // mutex.
    const FindStop halted = [&] { return halt.load(std::memory_order_relaxed); };
    const auto work = [&] {
        search::MessageMatcher matcher(pattern, {search::Field::text}, no_names(), columns, halted);
        archive::ArchiveReader archives;
        for (std::size_t n = next_node++; n < table.size() && !halted(); n = next_node++) {
            const host::NodeEntry& node = table[n];
            std::vector<PacketResult> results;
            // A halted worker may store a node cut short, but halt is set only in finish, after
            // the last result has been taken.
            for (std::size_t p = 0; p < node.packets.size() && !halted(); ++p)
                results.push_back(search_packet(n, p, source_of(node, node.packets[p], settings), matcher, archives, halted));
            {
                const std::lock_guard lock(mutex);
                done[n] = std::move(results);
            }
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
    const auto finish = [&] {
        // Set before the joins, or the workers would first search all remaining nodes. The joins
        // must come before the return, since the workers use this function's locals by reference.
        halt = true;
        for (std::thread& worker : workers) worker.join();
        return find;
    };
    for (std::size_t n = 0; n < table.size(); ++n) {
        if (table[n].packets.empty()) continue;
        std::vector<PacketResult> results;
        {
            std::unique_lock lock(mutex);
            while (!done[n]) {
                if (ready.wait_for(lock, kLookWhileWaiting, [&] { return done[n].has_value(); })) break;
                // stop runs without the lock, so that workers can store results meanwhile. The
                // loop then tests the slot again, because a notification sent in between finds
                // nobody waiting.
                lock.unlock();
                const bool stopped = stop();
                lock.lock();
                if (stopped) {
                    find.stopped = true;
                    return finish();
                }
            }
            // Nodes finished ahead of their turn stay in their slots until the loop reaches them,
            // which keeps the hits in table order.
            results = std::move(*done[n]);
            done[n].reset();
        }
        for (PacketResult& result : results) {
            if (stop()) {
                find.stopped = true;
                return finish();
            }
            if (!take_result(find, result, progress)) return finish();
        }
    }
    return finish();
}

}  // namespace

NetworkFind find_in_network(const host::NodeTable& table, const host::NetworkSettings& settings,
                            const text::TextPattern& pattern, int columns, const FindProgress& progress,
                            const FindStop& stop, unsigned threads) {
    NetworkFind find;
    for (const host::NodeEntry& node : table) find.packets += node.packets.size();
    // With 8 threads asked for, 15 packets are still searched in turn and 16 go to the workers.
    // Those run beside the calling thread, which then only collects.
    if (threads < 2 || find.packets < kPacketsWorthThreads)
        return find_in_turn(table, settings, pattern, columns, progress, stop, find);
    return find_in_parallel(table, settings, pattern, columns, progress, stop, threads, find);
}

}  // namespace netpick
