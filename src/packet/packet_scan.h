// The scan of a packet into its message index.
#pragma once

#include <cstdint>

#include "packet/message_record.h"
#include "packet/open_packet.h"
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
};

// Reads `packet` from start to end into packet.index (replacing what it held);
// packet.length must be the file's length. Reports the share of the file read,
// and each record to `observer` when one is given.
void scan_packet(OpenPacket& packet, ProgressReport& progress, RecordObserver* observer = nullptr);

}  // namespace packet
