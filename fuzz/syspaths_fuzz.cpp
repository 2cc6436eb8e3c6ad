// SYSPATHS.CFG over any bytes: the two paths come out as texts of at most
// their field's 40 characters, whatever the record holds or lacks.
#include <cstdint>

#include "host/config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    input.set(data, size);

    host::HostPaths paths;
    FUZZ_CHECK(host::read_host_paths(input.path(), paths));
    for (const std::string* path : {&paths.home_dir, &paths.net_dir}) {
        FUZZ_CHECK(path->size() <= 40);
        FUZZ_CHECK(path->find('\0') == std::string::npos);
        FUZZ_CHECK(path->empty() || path->back() != ' ');
    }
    return 0;
}
