// NETLOUPE.CFG over any bytes: only a record of exactly 166 bytes is taken;
// its swap directory is always a terminated text, and encoding what was read
// gives the bytes back (the reserved bytes kept as found), apart from the
// terminator the reader puts at the field's end.
#include <cstdint>
#include <cstring>

#include "host/config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    input.set(data, size);

    host::ProgramSettings settings;
    const host::SettingsFileState state = host::read_settings_file(input.path(), settings);
    FUZZ_CHECK((state == host::SettingsFileState::readable) == (size == host::kSettingsSize));
    if (state != host::SettingsFileState::readable) return 0;

    FUZZ_CHECK(strnlen(settings.swap_dir, sizeof settings.swap_dir) < sizeof settings.swap_dir);
    std::uint8_t again[host::kSettingsSize];
    host::encode_settings(settings, again);
    constexpr std::size_t kSwapDirEnd = 4 + host::kSwapDirSize - 1;
    for (std::size_t i = 0; i < host::kSettingsSize; ++i)
        if (i != kSwapDirEnd) FUZZ_CHECK(again[i] == data[i]);
    (void)host::settings_usable(settings);
    return 0;
}
