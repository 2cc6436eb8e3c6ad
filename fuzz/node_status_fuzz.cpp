// STATUS.NET over any bytes, for a network of a few nodes: every node of the
// settings gets its entry, in their order, with the totals of its first
// record and a date of at most six characters; nodes without a record get
// none.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "host/network_settings.h"
#include "host/node_status.h"
#include "packet/little_endian.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    static fuzz::ScratchDir dir;
    static const std::string status = dir.link_to(input, "STATUS.NET");
    (void)status;
    fuzz::fresh_screen();

    // The nodes: the numbers of the first records, and some that are in no
    // record; the settings' order is kept whatever the file's.
    fuzz::InputSplitter in(data, size);
    const int extra = in.take_byte() % 4;
    input.set(in.rest(), in.rest_size());
    const std::size_t records = in.rest_size() / host::kStatusRecordSize;
    host::NetworkSettings settings;
    settings.packet_dir = dir.path();
    for (std::size_t i = 0; i < records && i < 6; ++i)
        settings.node_numbers.push_back(packet::get_u32(in.rest() + i * host::kStatusRecordSize));
    for (int i = 0; i < extra; ++i) settings.node_numbers.push_back(4'000'000'000u + static_cast<std::uint32_t>(i));

    const host::NodeTable table = host::load_node_table(settings);
    FUZZ_CHECK(table.size() == settings.node_numbers.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const host::NodeEntry& node = table[i];
        FUZZ_CHECK(node.node_number == settings.node_numbers[i]);
        FUZZ_CHECK(node.last_date.size() <= 6);
        FUZZ_CHECK(node.packets.empty() && node.pending_bytes == 0);   // the folder holds no packet

        // The first record of the node gives its figures.
        const std::uint8_t* first = nullptr;
        for (std::size_t r = 0; r < records && first == nullptr; ++r)
            if (packet::get_u32(in.rest() + r * host::kStatusRecordSize) == node.node_number)
                first = in.rest() + r * host::kStatusRecordSize;
        if (first == nullptr) {
            FUZZ_CHECK(node.sent_total == 0 && node.received_total == 0 && node.last_date.empty());
        } else {
            FUZZ_CHECK(node.sent_total == packet::get_u32(first + 4));
            FUZZ_CHECK(node.received_total == packet::get_u32(first + 8));
        }
    }
    return 0;
}
