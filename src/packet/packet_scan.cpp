// The scan of a packet into its message index.
#include "packet/packet_scan.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <iterator>
#include <new>

#include "packet/failure.h"
#include "packet/message_record.h"
#include "platform/files/files.h"

namespace packet {

namespace {

// The scan reads the file in large blocks and finds the records in them,
// rather than reading each record's parts on their own (a few small reads
// and seeks a record); a record that straddles two blocks is read again from
// its start. A packet smaller than a block gets a block of its own size.
constexpr std::size_t kScanBlock = 1 << 20;

class BlockReader {
public:
    BlockReader(platform::File& file, std::int64_t file_end)
        : file_(file),
          file_end_(file_end),
          block_(alloc_or_die(static_cast<std::size_t>(std::clamp<std::int64_t>(file_end, 0, kScanBlock)))) {}
    // The packet's bytes are all in memory already: nothing is read or copied.
    BlockReader(platform::File& file, std::span<const std::uint8_t> memory)
        : file_(file), file_end_(static_cast<std::int64_t>(memory.size())), memory_(memory) {}

    // Bytes offset .. offset + size - 1 (size at most a block), or fewer
    // where the file, or what can be read of it, ends; `got` says how many.
    const std::uint8_t* bytes(std::int64_t offset, std::size_t size, std::size_t& got) {
        if (memory_.data() != nullptr) {
            const std::int64_t from = std::clamp<std::int64_t>(offset, 0, file_end_);
            got = static_cast<std::size_t>(std::min<std::int64_t>(file_end_ - from, static_cast<std::int64_t>(size)));
            return memory_.data() + from;
        }
        const std::int64_t wanted_end = std::min(offset + static_cast<std::int64_t>(size), file_end_);
        if (offset < start_ || wanted_end > held_end()) {
            start_ = offset;
            const std::int64_t left =
                std::clamp<std::int64_t>(file_end_ - offset, 0, static_cast<std::int64_t>(block_.size()));
            errno = 0;
            held_ = file_.read_at(offset, block_.data(), static_cast<std::size_t>(left));
            // A read error is no end of the packet: the records after it
            // would be missing from the index, and a save would drop them.
            if (held_ < static_cast<std::size_t>(left) && errno != 0)
                fail("Can't read " + file_.path() + " (" + std::strerror(errno) + ")", 255, FailureKind::read_error);
        }
        got = static_cast<std::size_t>(std::clamp<std::int64_t>(held_end() - offset, 0, static_cast<std::int64_t>(size)));
        return block_.data() + (offset - start_);
    }

private:
    std::int64_t held_end() const { return start_ + static_cast<std::int64_t>(held_); }

    platform::File& file_;
    std::int64_t file_end_;
    std::vector<std::uint8_t> block_;
    std::span<const std::uint8_t> memory_;
    std::int64_t start_ = 0;
    std::size_t held_ = 0;
};

// The observer hears the defects of message `number` (the last ones found).
void tell_defects(RecordObserver& observer, const PacketDamage& damage, std::uint32_t number) {
    auto first = damage.defects.end();
    while (first != damage.defects.begin() && std::prev(first)->message == number) --first;
    for (; first != damage.defects.end(); ++first) observer.defect(*first);
}

}  // namespace

namespace {

void scan_with(OpenPacket& packet, BlockReader& reader, std::int64_t file_end, ProgressReport& progress,
               RecordObserver* observer) {
    packet.index.clear();
    packet.damage = PacketDamage{};
    progress.started();

    MessageIndex found;
    MessageHeader header;
    AddressBlock address;
    BlockShape shape;
    std::int64_t record_start = 0;
    std::int64_t shown = -1;
    for (;;) {
        std::size_t got = 0;
        const std::uint8_t* head = reader.bytes(record_start, kHeaderSize, got);
        if (got < kHeaderSize) break;
        decode_header(head, header);
        // The list is stepped over, no further than the end of the file.
        const std::int64_t list_end =
            record_start + static_cast<std::int64_t>(kHeaderSize + header.dist_count * kDistEntrySize);
        const std::int64_t block_start = std::min(list_end, file_end);
        const std::uint8_t* block = reader.bytes(block_start, kAddressBlockMax, got);
        const std::int64_t text_start =
            block_start + static_cast<std::int64_t>(parse_address_block(block, got, header.subtype, address, &shape));
        const std::uint32_t number = static_cast<std::uint32_t>(found.size() + 1);
        if (check_record(packet.damage, header, shape,
                         {number, record_start, list_end, block_start, got, text_start, file_end}) &&
            observer != nullptr)
            tell_defects(*observer, packet.damage, number);

        // 64-bit, so that packets past 21 MB do not wrap.
        const std::int64_t percent = packet.length > 0 ? text_start * 100 / packet.length : 0;
        if (percent != shown) progress.advanced(shown = percent);

        try {
            found.push_back(IndexEntry{record_start, text_start, 0});
        } catch (const std::bad_alloc&) {
            fail("Out of memory");
        }
        if (observer != nullptr)
            observer->record(static_cast<std::uint32_t>(found.size() - 1), found.back(), header, address);
        record_start = text_start + header.text_length;
    }
    check_packet_end(packet.damage, static_cast<std::uint32_t>(found.size()), record_start, file_end);
    if (observer != nullptr) tell_defects(*observer, packet.damage, 0);

    try {
        packet.index.assign(found.begin(), found.end());   // exactly one entry a message
    } catch (const std::bad_alloc&) {
        fail("Out of memory");
    }
    found = MessageIndex{};
    progress.finished();
}

}  // namespace

void scan_packet(OpenPacket& packet, ProgressReport& progress, RecordObserver* observer) {
    const std::int64_t file_end = packet.file.length();
    BlockReader reader(packet.file, file_end);
    scan_with(packet, reader, file_end, progress, observer);
}

void scan_packet_bytes(OpenPacket& packet, std::span<const std::uint8_t> bytes, ProgressReport& progress,
                       RecordObserver* observer) {
    BlockReader reader(packet.file, bytes);
    scan_with(packet, reader, static_cast<std::int64_t>(bytes.size()), progress, observer);
}

std::vector<std::uint8_t> alloc_or_die(std::size_t size) {
    try {
        return std::vector<std::uint8_t>(size);
    } catch (const std::bad_alloc&) {
        fail("Out of memory");
    }
}

}  // namespace packet
