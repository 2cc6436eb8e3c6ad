#include "app/packet_inspector.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/config.h"
#include "app/message_listing.h"
#include "app/message_print.h"
#include "packet/failure.h"
#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "platform/files/files.h"
#include "platform/system/system.h"

namespace app {

namespace {

constexpr int kBadPacket = 1;
constexpr int kCannotWrite = 255;
// The listing goes out in pieces of about this size.
constexpr std::size_t kOutputPiece = 1 << 16;
// Network numbers are 16-bit: with no NET.0, each one names itself.
constexpr int kHighestNetwork = 32767;

int report(const InspectorOutput& output, const std::string& text, int status) {
    std::fprintf(output.errors, "netloupe: %s\n", text.c_str());
    std::fflush(output.errors);
    return status;
}

int cannot_write(const InspectorOutput& output) {
    return report(output, std::string("can't write the output (") + std::strerror(errno) + ")", kCannotWrite);
}

bool write_out(const InspectorOutput& output, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), output.out) == text.size();
}

// Lines (or JSON objects) written as the scan reads the records, so that the
// list costs one pass over the packet and little memory. The lines are made
// and written by a thread of their own, a batch of records at a time, while
// the scan reads on: the two take about as long.
class ListingWriter : public packet::RecordObserver {
public:
    ListingWriter(const InspectorOutput& output, const packet::NetworkTable& networks, bool json)
        : output_(output), networks_(networks), json_(json), writer_([this] { write_batches(); }) {
        filling_.reserve(kBatchRecords);
    }
    ~ListingWriter() override { stop(); }
    ListingWriter(const ListingWriter&) = delete;
    ListingWriter& operator=(const ListingWriter&) = delete;

    void record(std::uint32_t number, const packet::IndexEntry&, const packet::MessageHeader& header,
                const packet::AddressBlock& address) override {
        filling_.push_back({number, header, address});
        if (filling_.size() == kBatchRecords) hand_over();
    }

    // Writes the rest; false when any write failed.
    bool finish(bool any) {
        stop();
        if (json_ && any) pending_ += "\n]\n";
        flush();
        return ok_ && std::fflush(output_.out) == 0;
    }

private:
    struct Record {
        std::uint32_t number;
        packet::MessageHeader header;
        packet::AddressBlock address;
    };
    using Batch = std::vector<Record>;
    static constexpr std::size_t kBatchRecords = 512;
    static constexpr std::size_t kBatchesWaiting = 8;   // bounds the memory a fast scan can fill

    void hand_over() {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return waiting_.size() < kBatchesWaiting; });
        waiting_.push_back(std::move(filling_));
        if (!spare_.empty()) {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        ready_.notify_one();
        filling_.clear();
        filling_.reserve(kBatchRecords);
    }

    // Hands over the last batch and waits for the writing thread to end.
    void stop() {
        if (!writer_.joinable()) return;
        if (!filling_.empty()) hand_over();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ready_.notify_one();
        writer_.join();
    }

    void write_batches() {
        for (;;) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return !waiting_.empty() || done_; });
                if (waiting_.empty()) return;
                batch = std::move(waiting_.front());
                waiting_.pop_front();
            }
            room_.notify_one();
            for (const Record& record : batch) write_record(record);
            batch.clear();
            std::lock_guard<std::mutex> lock(mutex_);
            spare_.push_back(std::move(batch));
        }
    }

    void write_record(const Record& record) {
        fill_listed_message(message_, record.number + 1, record.header, record.address, networks_);
        if (json_) {
            pending_ += record.number == 0 ? "[\n" : ",\n";
            append_json_object(pending_, message_);
        } else {
            append_tab_line(pending_, message_);
        }
        if (pending_.size() >= kOutputPiece) flush();
    }

    void flush() {
        if (ok_) ok_ = write_out(output_, pending_);
        pending_.clear();
    }

    const InspectorOutput& output_;
    const packet::NetworkTable& networks_;
    bool json_;
    Batch filling_;   // the scan's side

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Batch> waiting_;
    std::vector<Batch> spare_;   // emptied batches, their room reused
    bool done_ = false;

    // The writing thread's side (and finish()'s, once it has ended).
    ListedMessage message_;   // one message's fields, their room reused
    std::string pending_;
    bool ok_ = true;
    std::thread writer_;   // last: it starts once everything above is made
};

// Opens and scans the packet; an empty text when that worked, else what went wrong.
std::string open_and_scan(packet::OpenPacket& packet, const std::string& path, packet::RecordObserver* observer) {
    if (!packet.file.open(path, platform::File::Mode::read))
        return "Can't access " + path + " (" + std::strerror(errno) + ")";
    const std::optional<platform::FileStamp> stamp = packet.file.stamp();
    if (!stamp) return "Can't access " + path + " (" + std::strerror(errno) + ")";
    packet.path = path;
    packet.length = stamp->size;
    packet::ProgressReport silent;
    if (packet.length > 0) packet::scan_packet(packet, silent, observer);
    // 1 to 61 bytes hold no complete record either.
    if (packet.message_count() == 0) return "No messages in packet " + path;
    return {};
}

int list_messages(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output) {
    packet::OpenPacket packet;
    ListingWriter writer(output, networks, command.json);
    const std::string problem = open_and_scan(packet, *command.argument, &writer);
    const bool written = writer.finish(packet.message_count() > 0);
    if (!problem.empty()) return report(output, problem, kBadPacket);
    return written ? 0 : cannot_write(output);
}

int show_message(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output) {
    packet::OpenPacket packet;
    const std::string& path = *command.argument;
    const std::string problem = open_and_scan(packet, path, nullptr);
    if (!problem.empty()) return report(output, problem, kBadPacket);
    if (command.message > packet.message_count())
        return report(output,
                      path + " has no message " + std::to_string(command.message) + " (it holds " +
                          std::to_string(packet.message_count()) + ")",
                      kBadPacket);

    const packet::IndexEntry& entry = packet.index[command.message - 1];
    packet::MessageHeader header;
    packet::AddressBlock address;
    packet.file.seek(entry.record_start);
    packet::read_message_record(packet.file, header, address);
    std::vector<std::uint8_t> text(header.text_length);
    packet.file.seek(entry.text_start);
    text.resize(packet.file.read(text.data(), text.size()));   // as much as the file still holds

    const platform::CellTextStyle style{output.terminal && !command.plain, output.colour_mode};
    if (!write_out(output, printed_message(header, address, text, networks, style)) || std::fflush(output.out) != 0)
        return cannot_write(output);
    return 0;
}

}  // namespace

packet::NetworkTable inspector_networks() {
    packet::NetworkTable networks;
    HostPaths paths;
    try {
        if (platform::get_env("VBBS") && read_host_paths(sys_paths_path(vbbs_prefix()), paths) &&
            read_network_table(paths.net_dir, networks))
            return networks;
    } catch (const packet::Failure&) {
        // No room for the names: the numbers stand for them.
    }
    networks.names.assign(1, "DIRECTmail");
    for (int network = 1; network <= kHighestNetwork; ++network) networks.names.push_back(std::to_string(network));
    return networks;
}

int run_inspector(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output) {
    // What the packet store cannot go on from (running out of memory for the
    // index) is named, with the packet, on one line.
    const std::string& path = *command.argument;
    try {
        return command.request == Request::list ? list_messages(command, networks, output)
                                                : show_message(command, networks, output);
    } catch (const packet::Failure& failure) {
        return report(output, "Can't read " + path + " (" + failure.message + ")", kBadPacket);
    } catch (const std::bad_alloc&) {
        return report(output, "Can't read " + path + " (Out of memory)", kBadPacket);
    }
}

}  // namespace app
