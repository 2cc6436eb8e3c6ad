// nlconf: shows and writes NETLOUPE.CFG, the settings file NETLOUPE reads from
// the host's home directory at start-up.
#include <getopt.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "host/config.h"
#include "build_info.h"
#include "platform/files/file_metadata.h"
#include "platform/files/files.h"
#include "platform/files/temp_file.h"

namespace {

// The smallest line count that --buffer-lines accepts; parse_options passes it to parse_number as
// the low end of the range, so 0 is refused there.
constexpr int kMinBufferLines = 1;
constexpr int kMaxBufferLines = 1000;   // keeps the screen buffer a few hundred kilobytes
constexpr int kDefaultBufferLines = 400;
// One less than host::kSwapDirSize leaves room for the terminating zero, which show relies on when
// it prints swap_dir with %s.
constexpr std::size_t kMaxSwapDir = host::kSwapDirSize - 1;
constexpr int kMaxSwapTypes = 7;        // three kinds of swap storage, one bit each

constexpr const char* kUsage =
    "Usage: nlconf [--dir DIR] [--buffer-lines N] [--swap-dir DIR] [--swap-types N]\n"
    "Shows NETLOUPE.CFG, NETLOUPE's settings file, or writes it with the values given.\n"
    "\n"
    "  --dir DIR          the folder of NETLOUPE.CFG (a DOS or Linux path); by default\n"
    "                     the home directory that NETLOUPE uses: the one named in the\n"
    "                     host's SYSPATHS.CFG (found through VBBS), else the current one\n"
    "  --buffer-lines N   the most lines of one message that are laid out, 1 to 1000\n"
    "  --swap-dir DIR     directory for the child-program runner's swap file, at most\n"
    "                     80 characters; \"\" for none\n"
    "  --swap-types N     kinds of storage the runner may swap to, a bit set 0 to 7\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "\n"
    "Values not given are kept from the existing file (a new file starts with 400\n"
    "buffer lines, no swap directory and swap types 0); the file's reserved bytes\n"
    "are always kept.\n";

// An empty optional means the option was not given, which differs from one given an empty or zero
// value: --swap-dir "" clears the directory and --swap-types 0 clears the bits, while leaving them
// out keeps what a readable file holds. changes() chooses between showing and writing, and leaves
// out dir because that only says where the file is.
struct Options {
    std::optional<std::string> dir;
    std::optional<int> buffer_lines;
    std::optional<std::string> swap_dir;
    std::optional<int> swap_types;
    bool changes() const { return buffer_lines || swap_dir || swap_types; }
};

int fail(const std::string& message) {
    std::fprintf(stderr, "nlconf: %s\n", message.c_str());
    return 1;
}

// A whole decimal number within [low, high].
std::optional<int> parse_number(const char* text, int low, int high) {
    int value = 0;
    const char* end = text + std::strlen(text);
    // from_chars skips no white space and takes no plus sign, so " 5" and "+5" fail. It stops at
    // the first character that doesn't fit, and comparing stop with end then turns away "12x". A
    // number too big for int comes back as an error, not as a wrapped value.
    auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || *text == '\0' || value < low || value > high) return std::nullopt;
    return value;
}

// Fills `options` from the command line; an error text, or empty when fine.
// "help" stands for --help, "version" for --version.
std::string parse_options(int argc, char** argv, Options& options) {
    enum { kDir = 1, kBufferLines, kSwapDir, kSwapTypes, kHelp, kVersion };
    static const option long_options[] = {
        {"dir", required_argument, nullptr, kDir},
        {"buffer-lines", required_argument, nullptr, kBufferLines},
        {"swap-dir", required_argument, nullptr, kSwapDir},
        {"swap-types", required_argument, nullptr, kSwapTypes},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    // Silences getopt_long's own messages, so that a bad option is told once, by main through
    // fail.
    opterr = 0;
    int choice;
    // Options are taken in turn and the first problem ends the parsing, so a bad value before
    // --help hides the help. An option given twice keeps its last value.
    while ((choice = getopt_long(argc, argv, "", long_options, nullptr)) != -1) {
        switch (choice) {
        case kDir:
            options.dir = optarg;
            break;
        case kBufferLines:
            options.buffer_lines = parse_number(optarg, kMinBufferLines, kMaxBufferLines);
            // The empty result must not stay in options: changes() and main would take it for an
            // option that was not given.
            if (!options.buffer_lines)
                return "buffer lines must be a number from 1 to 1000, not \"" + std::string(optarg) + "\"";
            break;
        case kSwapDir:
            // Checked before it is stored, because main copies the string into a fixed array by
            // the string's own length.
            if (std::strlen(optarg) > kMaxSwapDir) return "the swap directory may have at most 80 characters";
            options.swap_dir = optarg;
            break;
        case kSwapTypes:
            options.swap_types = parse_number(optarg, 0, kMaxSwapTypes);
            if (!options.swap_types)
                return "swap types must be a number from 0 to 7, not \"" + std::string(optarg) + "\"";
            break;
        case kHelp:
            return "help";
        case kVersion:
            return "version";
        default:
            // getopt_long has already moved optind past the option it refused, so the element
            // before it is the one to name.
            return "unknown or incomplete option " + std::string(argv[optind - 1]) + " (see nlconf --help)";
        }
    }
    // nlconf takes no plain arguments; a folder given without --dir ends up here.
    if (optind < argc) return "unexpected argument " + std::string(argv[optind]) + " (see nlconf --help)";
    return {};
}

// NETLOUPE.CFG's DOS path, found as the program finds it unless --dir says.
std::string settings_file_path(const Options& options) {
    // A given --dir is used before any of the host's files are looked for, so it also works where
    // there is no host.
    if (options.dir) return host::settings_path(*options.dir);
    host::HostPaths host;
    if (host::read_host_paths(host::sys_paths_path(host::vbbs_prefix()), host))
        return host::settings_path(host.home_dir);
    return host::settings_path(".");
}

void show(const std::string& path, const host::ProgramSettings& settings) {
    std::printf("Settings file: %s\n", platform::resolve_path(path).c_str());
    std::printf("  Buffer lines:    %d%s\n", settings.buffer_lines,
                host::settings_usable(settings) ? "" : " (unusable: NETLOUPE needs at least 1)");
    std::printf("  Swap directory:  %s\n", settings.swap_dir[0] ? settings.swap_dir : "(none)");
    std::printf("  Swap types:      %u\n", static_cast<unsigned>(settings.swap_types));
}

// Writes the settings beside the file and renames them over it, so that
// NETLOUPE never finds half a file.
bool write_settings(const std::string& path, const host::ProgramSettings& settings, bool existed) {
    // The record is encoded in full before any file is made, so a single write puts all of it on
    // the disk.
    std::uint8_t bytes[host::kSettingsSize];
    host::encode_settings(settings, bytes);
    // A rename can replace a file in one step only within one file system, hence a temporary file
    // in the same folder.
    const std::string temp = platform::create_temp_file_beside(path);
    if (temp.empty()) return false;
    platform::File out;
    // The order matters, and the first step that fails skips the rest. The data is synced and the
    // file closed before the rename, so the name never points at contents that are not yet
    // written. Permissions are copied while the old file is still there to copy from; a new file
    // has none to take over.
    bool ok = out.open(temp, platform::File::Mode::create) && out.write(bytes, sizeof bytes) && out.sync() &&
              out.close() && (!existed || platform::copy_permissions(path, temp)) &&
              platform::replace_file(temp, path);
    if (!ok) {
        // Closing and removing may change errno, and main reads it for its message after this
        // returns.
        const int error = errno;
        out.close();
        platform::remove_file(temp);
        errno = error;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const std::string problem = parse_options(argc, argv, options);
    // Help and version are answered before any path is looked up, so they work without a settings
    // file.
    if (problem == "help" || problem == "version") {
        if (problem == "help")
            std::fputs(kUsage, stdout);
        else
            std::printf("nlconf %s\n", build_info::kVersion);
        // Output to a file or pipe is buffered, so a full disk may show up only at the flush;
        // without this check the status would still be 0.
        if (std::fflush(stdout) != 0) return fail(std::string("can't write the output (") + std::strerror(errno) + ")");
        return 0;
    }
    if (!problem.empty()) return fail(problem);

    const std::string path = settings_file_path(options);
    const std::string shown = platform::resolve_path(path);
    host::ProgramSettings settings;
    const host::SettingsFileState state = host::read_settings_file(path, settings);
    // Kept at once, since file_exists below may change errno before the message is built.
    const int open_error = errno;
    // A file that is reported missing but does exist could not be opened. Going on would treat it
    // as absent and replace it with defaults.
    if ((state == host::SettingsFileState::missing && platform::file_exists(path)) ||
        state == host::SettingsFileState::unreadable)
        return fail("can't read " + shown + ": " + std::strerror(open_error));

    if (!options.changes()) {
        if (state == host::SettingsFileState::missing)
            return fail("no NETLOUPE.CFG at " + shown + "; write one with nlconf --buffer-lines N");
        if (state == host::SettingsFileState::wrong_size)
            return fail("NETLOUPE.CFG at " + shown + " is not 166 bytes long; write a new one with nlconf --buffer-lines N");
        show(path, settings);
        return 0;
    }

    // Missing files and files of the wrong size hold nothing to keep, so the record starts from
    // zeros and the default line count. A readable file's record stays as read, and the options
    // below change only their own fields.
    if (state != host::SettingsFileState::readable) {
        settings = host::ProgramSettings{};
        settings.buffer_lines = kDefaultBufferLines;
    }
    if (options.buffer_lines) settings.buffer_lines = static_cast<std::int16_t>(*options.buffer_lines);
    if (options.swap_types) settings.swap_types = static_cast<std::uint16_t>(*options.swap_types);
    if (options.swap_dir) {
        // Clearing the whole field first keeps the tail of a longer old path out of the file and
        // supplies the terminating zero, which memcpy does not copy.
        std::memset(settings.swap_dir, 0, sizeof settings.swap_dir);
        std::memcpy(settings.swap_dir, options.swap_dir->data(), options.swap_dir->size());
    }
    if (!host::settings_usable(settings))
        return fail("the file's buffer lines (" + std::to_string(settings.buffer_lines) +
                    ") are unusable; give --buffer-lines N as well");

    // A file of the wrong size still counts as existing, so its permissions pass to the new one.
    if (!write_settings(path, settings, state != host::SettingsFileState::missing))
        return fail("can't write " + shown + ": " + std::strerror(errno));
    show(path, settings);
    return 0;
}
