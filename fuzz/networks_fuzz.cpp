// NET.0 over any bytes: one name for every whole 16-byte record, each at most
// 12 characters, and a name (perhaps empty) for any network number asked.
#include <cstdint>
#include <limits>

#include "host/config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    static fuzz::ScratchDir dir;
    static const std::string net0 = dir.link_to(input, "NET.0");
    (void)net0;
    input.set(data, size);
    fuzz::fresh_screen();

    host::HostConfig config;
    config.paths.net_dir = dir.path();
    host::load_network_table(config);
    const packet::NetworkTable& networks = config.networks;
    FUZZ_CHECK(networks.network_count() == static_cast<std::int32_t>(size / 16));
    for (const std::string& name : networks.names) FUZZ_CHECK(name.size() <= 12);
    for (std::int32_t n : {-1, 0, networks.network_count(), networks.network_count() + 1,
                           std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()})
        FUZZ_CHECK(networks.name_of(n) != nullptr);
    return 0;
}
