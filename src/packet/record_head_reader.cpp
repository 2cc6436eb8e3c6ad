#include "packet/record_head_reader.h"

#include <algorithm>

#include "platform/files/files.h"

namespace packet {

namespace {

// Several records of a usual size per read; a read of this size costs about
// what a read of one header does. Records far apart (long texts) are read
// one small window each, which holds a header and its block.
constexpr std::size_t kWindowSize = 8192;
constexpr std::size_t kSmallWindowSize = 512;
static_assert(kSmallWindowSize >= kHeaderSize + kAddressBlockMax);

}  // namespace

std::size_t RecordHeadReader::bytes_at(std::int64_t start, std::size_t n, const std::uint8_t*& bytes) {
    const auto in_window = [&] {
        if (window_start_ < 0 || start < window_start_) return false;
        const auto offset = static_cast<std::size_t>(start - window_start_);
        // The window ends where the file did when it was read: what it holds
        // is all there is.
        return offset + n <= window_.size() || (window_.size() < window_asked_ && offset <= window_.size());
    };
    if (!in_window()) {
        const bool far_apart = window_start_ >= 0 && start - window_start_ > std::int64_t{kWindowSize / 2};
        window_asked_ = std::max(n, far_apart ? kSmallWindowSize : kWindowSize);
        window_.resize(window_asked_);
        window_.resize(file_.read_at(start, window_.data(), window_asked_));
        window_start_ = start;
    }
    const auto offset = static_cast<std::size_t>(start - window_start_);
    bytes = window_.data() + offset;
    return std::min(n, window_.size() - offset);
}

int RecordHeadReader::read(std::int64_t record_start, MessageHeader& header, AddressBlock& address) {
    const std::uint8_t* bytes = nullptr;
    if (bytes_at(record_start, kHeaderSize, bytes) < kHeaderSize) return 0;
    decode_header(bytes, header);
    // Read from the header's start, so that a record in the window takes no
    // read at all; a record with a list too long for the window is read at
    // its block.
    const std::size_t block_offset = kHeaderSize + std::size_t{header.dist_count} * kDistEntrySize;
    if (block_offset + kAddressBlockMax <= kWindowSize) {
        const std::size_t got = bytes_at(record_start, block_offset + kAddressBlockMax, bytes);
        parse_address_block(bytes + std::min(block_offset, got), got > block_offset ? got - block_offset : 0,
                             header.subtype, address);
    } else {
        const std::size_t got =
            bytes_at(record_start + static_cast<std::int64_t>(block_offset), kAddressBlockMax, bytes);
        parse_address_block(bytes, got, header.subtype, address);
    }
    return 1;
}

}  // namespace packet
