// The lines (or JSON objects) of `netloupe --list`, written as the scan reads
// the records, so that a list costs one pass over the packet and little
// memory. The lines are made and written by a thread of their own, a batch of
// records at a time, while the scan reads on: the two take about as long.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/inspector_output.h"
#include "cli/list_lines.h"
#include "packet/network_table.h"
#include "packet/packet_scan.h"

namespace cli {

// The leading columns of a network listing's lines: where the message waits.
struct PacketColumns {
    std::uint32_t node = 0;
    std::string packet;    // its name, as the packet list shows it
    std::string archive;   // the node's archive for a zipped packet, else empty
};

// How a packet's lines begin when they name where each message waits: its
// columns as the first fields of a tab-separated line, each ending in a tab,
// and as JSON members, each with its comma.
struct LeadingColumns {
    std::string tab;
    std::string json;
};
LeadingColumns leading_columns(const PacketColumns& columns);

class ListingWriter : public packet::RecordObserver {
public:
    ListingWriter(const InspectorOutput& output, const packet::NetworkTable& networks, bool json);
    ~ListingWriter() override;
    ListingWriter(const ListingWriter&) = delete;
    ListingWriter& operator=(const ListingWriter&) = delete;

    // The records from here on are those of this packet, and their lines lead
    // with its columns (a network listing); without a call, they lead with none.
    void begin_packet(const PacketColumns& columns);

    void record(std::uint32_t number, const packet::IndexEntry&, const packet::MessageHeader& header,
                const packet::AddressBlock& address) override;
    // A record's defects go with it into its JSON object.
    void defect(const packet::Defect& defect) override;

    // Writes the rest; false when any write failed. A JSON listing that
    // wrote no object is an empty array only when `empty_array` is set.
    bool finish(bool empty_array = false);

private:
    struct Record {
        std::uint32_t number;
        packet::MessageHeader header;
        packet::AddressBlock address;
        std::vector<packet::Defect> damage;
    };
    struct Batch {
        std::vector<Record> records;
        const LeadingColumns* leading = nullptr;   // none before any begin_packet
    };
    static constexpr std::size_t kBatchRecords = 512;
    static constexpr std::size_t kBatchesWaiting = 8;   // bounds the memory a fast scan can fill

    void hand_over();
    void stop();
    void write_batches();
    void write_record(const Record& record, const LeadingColumns* leading);
    void flush();

    const InspectorOutput& output_;
    const packet::NetworkTable& networks_;
    bool json_;
    Batch filling_;                       // the scan's side
    std::vector<packet::Defect> next_damage_;   // the defects of the record the scan tells next
    std::deque<LeadingColumns> leading_;   // every packet's, at places that never move

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Batch> waiting_;
    std::vector<Batch> spare_;   // emptied batches, their room reused
    bool done_ = false;

    // The writing thread's side (and finish()'s, once it has ended).
    ListedMessage message_;   // one message's fields, their room reused
    std::string pending_;
    bool any_written_ = false;
    bool ok_ = true;
    std::thread writer_;   // last: it starts once everything above is made
};

}  // namespace cli
