// The scan of a packet into its message index.
#pragma once

#include <span>

#include <cstdint>

#include "packet/message_record.h"
#include "packet/open_packet.h"
#include "packet/packet_damage.h"
#include "packet/progress.h"

namespace packet {

// Told of each record as the scan reads it, in packet order, so that a
// listing of every message costs no second pass over the file.
class RecordObserver {
public:
    virtual ~RecordObserver() = default;
    // `number` is the message's index (0-based); `address` holds its strings
    // as the reader took them.
    virtual void record(std::uint32_t number, const IndexEntry& entry, const MessageHeader& header,
                        const AddressBlock& address) = 0;
    // Each defect as the scan finds it: a record's before that record, the
    // bytes after the last record's once every record was told.
    virtual void defect(const Defect& /*defect*/) {}
};

// Reads `packet` from start to end into packet.index and packet.damage
// (replacing what they held); packet.length must be the file's length.
// Reports the share of the file read, and each record to `observer` when one
// is given. The damage is found in the same pass: no byte is read twice.
void scan_packet(OpenPacket& packet, ProgressReport& progress, RecordObserver* observer = nullptr);
// The same over the packet's bytes held in memory (packet.file unused), for
// a search that reads many packets and writes none.
void scan_packet_bytes(OpenPacket& packet, std::span<const std::uint8_t> bytes, ProgressReport& progress,
                       RecordObserver* observer = nullptr);

}  // namespace packet
