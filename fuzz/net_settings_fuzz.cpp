// NET.x over any bytes: either refused with the design's message or read
// into a packet directory and at most the node choosers' count of nodes.
#include <cstdint>

#include "fuzz_support.h"
#include "host/network_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    static fuzz::ScratchDir dir;
    static const std::string net7 = dir.link_to(input, "NET.7");
    (void)net7;
    input.set(data, size);
    platform::HeadlessConsole& console = fuzz::fresh_screen();

    host::NetworkSettings settings;
    const bool refused =
        fuzz::ends_in_fatal_error(console, [&] { settings = host::load_network_settings(7, dir.path()); });
    if (refused) {
        FUZZ_CHECK(console.text().find("Bad config info - check RUVEVUV") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(!settings.packet_dir.empty());
    FUZZ_CHECK(settings.packet_dir.find('\n') == std::string::npos);
    FUZZ_CHECK(settings.node_numbers.size() <= host::kMaxNodes);
    return 0;
}
