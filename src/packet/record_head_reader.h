// Reading the headers and address strings of many records, in file order,
// with few positioned reads: one read of a window of the file serves every
// record that starts in it. Lists and texts are never taken apart; the file's
// position is left alone.
#pragma once

#include <cstdint>
#include <vector>

#include "packet/message_record.h"

namespace platform { class File; }

namespace packet {

class RecordHeadReader {
public:
    explicit RecordHeadReader(platform::File& file) : file_(file) {}

    // The header and address strings of the record at `record_start`: 1, or
    // 0 when no whole header is there.
    int read(std::int64_t record_start, MessageHeader& header, AddressBlock& address);

private:
    // Bytes of the file from `record_start` on as far as `n` reach, at most
    // the window (fewer at the end of the file); refills the window from
    // there when it does not hold them.
    std::size_t bytes_at(std::int64_t record_start, std::size_t n, const std::uint8_t*& bytes);

    platform::File& file_;
    std::vector<std::uint8_t> window_;
    std::int64_t window_start_ = -1;
    std::size_t window_asked_ = 0;   // a window shorter than this ends at the end of the file
};

}  // namespace packet
