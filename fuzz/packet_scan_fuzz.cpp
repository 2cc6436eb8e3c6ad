// The packet scan and the record reader over any bytes: the scan must index
// records that lie end to end, and reading a record again where the index
// says it starts must land on the text start the scan found, as the viewer
// and the save rely on. Before the scan, the packet store's look at whether
// the bytes are a zip archive instead (through libzip) must hold on any bytes
// and leave the file where it was.
#include <cstdint>
#include <vector>

#include "archive/packet_or_archive.h"
#include "fuzz_support.h"
#include "packet/message_record.h"
#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "packet/progress.h"

namespace {

// The figures must only grow, from 0 up.
class CheckedProgress : public packet::ProgressReport {
public:
    void advanced(std::int64_t percent) override {
        FUZZ_CHECK(percent >= 0 && percent > last_);
        last_ = percent;
    }

private:
    std::int64_t last_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    input.set(data, size);

    packet::OpenPacket packet;
    FUZZ_CHECK(packet.file.open(input.path(), platform::File::Mode::read));
    packet.length = packet.file.length();
    archive::holds_zip_archive(packet.file);
    FUZZ_CHECK(packet.file.tell() == 0);
    CheckedProgress progress;
    packet::scan_packet(packet, progress);

    std::int64_t next_start = 0;
    for (const packet::IndexEntry& entry : packet.index) {
        FUZZ_CHECK(entry.record_start == next_start);
        FUZZ_CHECK(entry.text_start >= entry.record_start + static_cast<std::int64_t>(packet::kHeaderSize));
        FUZZ_CHECK(entry.text_start <= static_cast<std::int64_t>(size));
        FUZZ_CHECK(entry.deleted == 0);

        packet::MessageHeader header;
        packet::AddressBlock address;
        packet::DistributionList distribution;
        FUZZ_CHECK(packet.file.seek(entry.record_start));
        FUZZ_CHECK(packet::read_message_record(packet.file, header, address, &distribution) == 1);
        FUZZ_CHECK(packet.file.tell() == entry.text_start);
        FUZZ_CHECK(distribution.size() == header.dist_count);
        next_start = entry.text_start + header.text_length;
    }
    // The scan stops only where no whole header follows.
    FUZZ_CHECK(next_start + static_cast<std::int64_t>(packet::kHeaderSize) > static_cast<std::int64_t>(size));
    return 0;
}
