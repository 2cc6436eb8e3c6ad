// The start-up loaders of the host's and the program's configuration files.
#include "host/config.h"

#include <cerrno>
#include <new>
#include <optional>

#include "packet/failure.h"
#include "platform/files/files.h"
#include "platform/system/system.h"
#include "screen/text_fields.h"

namespace host {

namespace {

constexpr std::size_t kSysPathsRead = 360;
constexpr std::size_t kHomeDirAt = 0;
constexpr std::size_t kNetDirAt = 80;
constexpr std::uint16_t kPathFieldSize = 40;

// Each NET.0 record is 4 bytes the loader skips, then 12 encoded name bytes that run to the
// record's end (4 + 12 = 16).
constexpr std::size_t kNetworkRecordSize = 16;
constexpr std::size_t kNetworkNameAt = 4;
constexpr std::uint16_t kNetworkNameSize = 12;

constexpr const char* kBadSettings = "Bad or missing NETLOUPE.CFG - run NLCONF";

[[noreturn]] void cannot_open(const std::string& path) {
    packet::fail("Can't open " + path);
}

// A blank-padded or NUL-ended text field as a string.
std::string field_text(const std::uint8_t* bytes, std::uint16_t size) {
    // The extra byte keeps room for a terminator when the text fills all `size` bytes; going
    // through c_str() on return cuts the string at the first NUL.
    std::string field(size + 1u, '\0');
    screen::copy_field(reinterpret_cast<const char*>(bytes), field.data(), size);
    return std::string(field.c_str());
}

}  // namespace

std::string vbbs_prefix() {
    std::optional<std::string> value = platform::get_env("VBBS");
    if (!value) return {};
    if (value->empty() || value->back() != '\\') *value += '\\';
    return *value;
}

std::string sys_paths_path(const std::string& prefix) { return prefix + "SYSPATHS.CFG"; }

bool read_host_paths(const std::string& path, HostPaths& out) {
    platform::File file;
    if (!file.open(path, platform::File::Mode::read)) return false;
    // A short file reads as if the rest were NULs.
    std::uint8_t record[kSysPathsRead] = {};
    file.read(record, sizeof record);
    file.close();
    out.net_dir = field_text(record + kNetDirAt, kPathFieldSize);
    out.home_dir = field_text(record + kHomeDirAt, kPathFieldSize);
    return true;
}

std::string settings_path(const std::string& home_dir) { return home_dir + "\\NETLOUPE.CFG"; }

SettingsFileState read_settings_file(const std::string& path, ProgramSettings& out) {
    platform::File file;
    if (!file.open(path, platform::File::Mode::read)) return SettingsFileState::missing;
    std::uint8_t bytes[kSettingsSize];
    // Checked before reading, so that a longer file is refused too and not just cut to its first
    // 166 bytes.
    if (file.length() != static_cast<std::int64_t>(kSettingsSize)) return SettingsFileState::wrong_size;
    // A read that fails is no file of the wrong size: nlconf would replace it.
    errno = 0;
    // With errno cleared first, a short read that leaves it at 0 means the file shrank after the
    // length check, and that counts as a wrong size.
    if (file.read_at(0, bytes, sizeof bytes) != sizeof bytes)
        return errno != 0 ? SettingsFileState::unreadable : SettingsFileState::wrong_size;
    decode_settings(bytes, out);
    return SettingsFileState::readable;
}

// No buffer line leaves no room to lay out a message in.
bool settings_usable(const ProgramSettings& settings) { return settings.buffer_lines >= 1; }

std::string swap_directory_choice(const char* setting) {
    // SWAPDIR wins even when it is set to an empty text, whereas an empty setting passes the
    // choice on to TEMP.
    if (auto value = platform::get_env("SWAPDIR")) return *value;
    if (setting != nullptr && setting[0] != '\0') return setting;
    if (auto temp = platform::get_env("TEMP")) return *temp;
    return platform::get_env("TMP").value_or("");
}

void load_host_paths(HostConfig& config) {
    const std::string path = sys_paths_path(vbbs_prefix());
    if (!read_host_paths(path, config.paths)) cannot_open(path);
}

void load_settings(HostConfig& config) {
    // Read into a local first, so that config keeps its old settings when the file is bad or
    // unusable. The path needs home_dir, which load_host_paths fills.
    ProgramSettings read;
    if (read_settings_file(settings_path(config.paths.home_dir), read) != SettingsFileState::readable ||
        !settings_usable(read))
        packet::fail(kBadSettings);
    config.settings = read;
    config.swap_directory = swap_directory_choice(read.swap_dir);
}

bool read_network_table(const std::string& net_dir, packet::NetworkTable& out) {
    platform::File file;
    if (!file.open(net_dir + "\\NET.0", platform::File::Mode::read)) return false;
    // The division drops a last partial record: 40 bytes give 2 records.
    const std::int64_t records = file.length() / static_cast<std::int64_t>(kNetworkRecordSize);
    std::vector<std::string>& network_table = out.names;
    try {
        // Clears what the table held and takes slot 0, so record i of NET.0, counted from 0, ends
        // up in slot i + 1.
        network_table.assign(1, "DIRECTmail");
        for (std::int64_t i = 0; i < records; ++i) {
            std::uint8_t record[kNetworkRecordSize];
            if (file.read(record, sizeof record) != sizeof record) break;   // the file shrank meanwhile
            std::uint8_t* name = record + kNetworkNameAt;
            // Decoded before field_text looks at the name, since the padding and the NULs that end
            // it are encoded as well.
            for (std::size_t k = 0; k < kNetworkNameSize; ++k) name[k] = decode_name_byte(name[k]);
            network_table.push_back(field_text(name, kNetworkNameSize));
        }
    } catch (const std::bad_alloc&) {
        packet::fail("Out of memory");
    }
    return true;
}

void load_network_table(HostConfig& config) {
    if (!read_network_table(config.paths.net_dir, config.networks)) cannot_open(config.paths.net_dir + "\\NET.0");
}

HostConfig load_host_config() {
    HostConfig config;
    load_host_paths(config);
    load_settings(config);
    load_network_table(config);
    return config;
}

std::uint8_t decode_name_byte(std::uint8_t stored) {
    // The cast keeps the low 8 bits, so stored bytes below 22 wrap around: 0xDD gives 0xC7 and
    // then 0x54, a 'T', while 5 gives -17, that is 0xEF, and then 0x7C. No two stored bytes give
    // the same result, so the step can be undone.
    return static_cast<std::uint8_t>((stored - 22) ^ 0x93);
}

std::string no_host_line() {
    const std::optional<std::string> vbbs = platform::get_env("VBBS");
    if (!vbbs)
        return "netloupe: no SYSPATHS.CFG here and VBBS is not set: set VBBS to the host's folder, "
               "e.g. VBBS='C:\\VBBS' NETLOUPE_DRIVE_C=/srv/vbbs (see netloupe(1))";
    return "netloupe: VBBS=" + *vbbs + " names no host with a SYSPATHS.CFG (" +
           platform::resolve_path(sys_paths_path(vbbs_prefix())) +
           "); a DOS drive x: is the folder in NETLOUPE_DRIVE_x (see netloupe(1))";
}

}  // namespace host
