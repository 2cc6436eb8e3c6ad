// The copy a save writes, over any packet bytes and any deleted marks: it
// is exactly the kept records, each byte for byte as it stands in the packet
// (as far as the file holds it), in packet order.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_support.h"
#include "packet/message_record.h"
#include "packet/open_packet.h"
#include "packet/packet_save.h"
#include "packet/packet_scan.h"
#include "packet/progress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    static fuzz::ScratchDir scratch;
    static const bool in_scratch = ::chdir(scratch.path().c_str()) == 0;
    FUZZ_CHECK(in_scratch);

    fuzz::InputSplitter in(data, size);
    const std::uint8_t marks = in.take_byte();   // bit i % 8 marks message i deleted
    const std::uint8_t* bytes = in.rest();
    const std::int64_t length = static_cast<std::int64_t>(in.rest_size());
    input.set(bytes, in.rest_size());
    platform::HeadlessConsole& console = fuzz::fresh_screen();

    packet::OpenPacket packet;
    FUZZ_CHECK(packet.file.open(input.path(), platform::File::Mode::read));
    packet.length = length;
    packet::ProgressReport progress;
    packet::scan_packet(packet, progress);

    std::vector<std::uint8_t> expected;
    for (std::size_t i = 0; i < packet.index.size(); ++i) {
        packet::IndexEntry& entry = packet.index[i];
        entry.deleted = (marks >> (i % 8)) & 1;
        packet::MessageHeader header;
        packet::decode_header(bytes + entry.record_start, header);
        const std::int64_t end = std::min<std::int64_t>(entry.text_start + header.text_length, length);
        if (!entry.deleted) expected.insert(expected.end(), bytes + entry.record_start, bytes + end);
    }

    const bool refused = fuzz::ends_in_fatal_error(console, [&] { packet::write_packet_copy(packet, progress); });
    FUZZ_CHECK(!refused);
    std::ifstream copy(packet::kPacketCopyName, std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()};
    FUZZ_CHECK(written == expected);
    ::unlink(packet::kPacketCopyName);
    return 0;
}
