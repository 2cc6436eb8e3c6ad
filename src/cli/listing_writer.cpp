/*
 * Renders the listing on a second thread while the scan fills batches. hand_over moves a full
 * batch into waiting_ under the mutex; write_batches takes batches out in order, gathers their
 * lines in pending_ and gives the emptied batches back through spare_. ready_ wakes the writing
 * thread, and room_ wakes a scan held up by a full queue. finish has to follow the last record, as
 * it closes the JSON array and writes what is left.
 */
#include "cli/listing_writer.h"

#include <cstdio>
#include <string_view>
#include <system_error>

namespace cli {

namespace {

// The listing goes out in pieces of about this size.
constexpr std::size_t kOutputPiece = 1 << 16;

}  // namespace

// Node 7 with loose packet P gives 7, P and an empty column in the tab form, and
// "node":7,"packet":"P","archive":null, in the JSON form.
LeadingColumns leading_columns(const PacketColumns& columns) {
    LeadingColumns leading{std::to_string(columns.node) + '\t' + columns.packet + '\t' + columns.archive + '\t',
                           "\"node\":" + std::to_string(columns.node) + ",\"packet\":"};
    append_json_string(leading.json, columns.packet);
    leading.json += ",\"archive\":";
    if (columns.archive.empty()) leading.json += "null";
    else append_json_string(leading.json, columns.archive);
    leading.json += ',';
    return leading;
}

ListingWriter::ListingWriter(const InspectorOutput& output, const packet::NetworkTable& networks, bool json)
    : output_(output), networks_(networks), json_(json) {
    filling_.records.reserve(kBatchRecords);
    try {
        writer_ = std::thread([this] { write_batches(); });
    } catch (const std::system_error&) {
        // No thread to be had (a process short of memory): the scan's own
        // thread writes each batch as it is handed over.
    }
}

ListingWriter::~ListingWriter() { stop(); }

void ListingWriter::begin_packet(const PacketColumns& columns) {
    // A batch has a single leading pointer, so records of the previous packet must go out before
    // it changes.
    if (!filling_.records.empty()) hand_over();
    leading_.push_back(leading_columns(columns));
    filling_.leading = &leading_.back();
}

void ListingWriter::record(std::uint32_t number, const packet::IndexEntry&, const packet::MessageHeader& header,
                           const packet::AddressBlock& address) {
    // A record's defects are told before the record, so those gathered by now are its own;
    // clearing leaves none for the next.
    filling_.records.push_back({number, header, address, std::move(next_damage_)});
    next_damage_.clear();
    if (filling_.records.size() == kBatchRecords) hand_over();
}

void ListingWriter::defect(const packet::Defect& defect) {
    // The bytes after the last record belong to no record: the error output
    // names them with the packet.
    if (defect.message != 0) next_damage_.push_back(defect);
}

bool ListingWriter::finish(bool empty_array) {
    stop();
    // The writing thread has ended, so its fields can be used here without the lock.
    if (json_ && any_written_) pending_ += "\n]\n";
    else if (json_ && empty_array) pending_ += "[]\n";
    flush();
    return ok_ && std::fflush(output_.out) == 0;
}

void ListingWriter::hand_over() {
    const LeadingColumns* leading = filling_.leading;
    if (!writer_.joinable()) {
        for (const Record& record : filling_.records) write_record(record, leading);
        filling_.records.clear();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The scan waits here while 8 batches of 512 records, 4,096 in all, are queued.
    room_.wait(lock, [this] { return waiting_.size() < kBatchesWaiting; });
    waiting_.push_back(std::move(filling_));
    filling_ = Batch{};
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    ready_.notify_one();
    filling_.records.clear();
    filling_.records.reserve(kBatchRecords);
    // A reused batch still points at the columns of its earlier packet, and a new one at none.
    filling_.leading = leading;
}

// Hands over the last batch and waits for the writing thread to end.
void ListingWriter::stop() {
    if (!filling_.records.empty()) hand_over();
    // A second call, as from the destructor after finish, ends here.
    if (!writer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    ready_.notify_one();
    writer_.join();
}

void ListingWriter::write_batches() {
    for (;;) {
        Batch batch;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return !waiting_.empty() || done_; });
            // done_ alone does not end the thread: batches still queued are written first.
            if (waiting_.empty()) return;
            batch = std::move(waiting_.front());
            waiting_.pop_front();
        }
        room_.notify_one();
        // Rendering and writing run without the lock, so the scan can go on queuing.
        for (const Record& record : batch.records) write_record(record, batch.leading);
        batch.records.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(batch));
    }
}

void ListingWriter::write_record(const Record& record, const LeadingColumns* leading) {
    fill_listed_message(message_, record.number + 1, record.header, record.address, networks_, *output_.glyphs);
    message_.damage = record.damage;
    if (json_) {
        pending_ += any_written_ ? ",\n" : "[\n";
        append_json_object(pending_, message_, leading != nullptr ? std::string_view(leading->json) : std::string_view());
    } else {
        if (leading != nullptr) pending_ += leading->tab;
        append_tab_line(pending_, message_);
    }
    any_written_ = true;
    if (pending_.size() >= kOutputPiece) flush();
}

void ListingWriter::flush() {
    // After a failed write nothing more is sent, but pending_ is still emptied, so it does not
    // grow while the scan runs on.
    if (ok_ && !pending_.empty())
        ok_ = std::fwrite(pending_.data(), 1, pending_.size(), output_.out) == pending_.size();
    pending_.clear();
}

}  // namespace cli
