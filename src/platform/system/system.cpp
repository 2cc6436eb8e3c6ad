/*
 * Asks Linux and the C library about the process and its machine, and runs child programs. Lookups
 * that fail give a plain fallback, such as an empty string, 0 or 1970-01-01, instead of throwing.
 * The order of steps matters in run_program: it finds the file, ignores the interrupt keys, spawns
 * the child, reads its standard error to the end if asked to, and only then collects the exit
 * status.
 */
#include "platform/system/system.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program; run_program passes it on, so the child gets the
// parent's environment.
extern char** environ;

namespace platform {

std::optional<std::string> get_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

LocalDate local_date(std::int64_t seconds) {
    // localtime_r need not look at TZ again by itself; tzset makes it do so.
    tzset();
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // The conversion fails when the year does not fit in an int.
    if (localtime_r(&t, &parts) == nullptr) return LocalDate{1970, 1, 1};
    return LocalDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

void append_utc_iso8601(std::string& out, std::int64_t seconds) {
    // The proleptic Gregorian calendar from a day count (H. Hinnant's
    // civil_from_days), without the C library's locale and time zone work: a
    // listing makes one of these a message.
    std::int64_t days = seconds / 86400;
    std::int64_t second_of_day = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a correction: -1 gives day 0 and
    // second -1, which becomes day -1 and second 86399, 23:59:59 on 31 December 1969.
    if (second_of_day < 0) second_of_day += 86400, --days;
    // Days now count from 1 March of year 0. With years that begin in March, the leap day is the
    // last day of its year and shifts no month.
    days += 719468;
    // The calendar repeats every 400 years, or 146097 days. Subtracting 146096 first makes the
    // division round down for negative counts too: day -1 falls in era -1.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last day of an era, 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be year 400.
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Five months from March on have 153 days, which this line and the next turn into month and
    // day. Day 6 gives index 0 and 7 March; day 306 gives index 10 and 1 January, which already
    // belongs to the next calendar year.
    const std::int64_t month_index = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    const int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

    char text[] = "0000-00-00T00:00:00Z";
    // Fills the digits from the right, so 7 in width 2 becomes "07"; digits beyond the width are
    // dropped.
    const auto put = [&text](std::size_t at, std::int64_t value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    put(11, second_of_day / 3600, 2);
    put(14, second_of_day / 60 % 60, 2);
    put(17, second_of_day % 60, 2);
    out.append(text, sizeof text - 1);
}

std::string utc_iso8601(std::int64_t seconds) {
    std::string out;
    append_utc_iso8601(out, seconds);
    return out;
}

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's processor mask is larger than cpu_set_t;
    // hardware_concurrency may then answer 0, hence the minimum of 1.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

std::uint64_t free_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kilobytes = 0;
        if (fields >> key >> kilobytes && key == "MemAvailable:") return kilobytes * 1024;
    }
    // Kernels before 3.14 have no MemAvailable: free pages are the nearest figure.
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // A -1 from sysconf would turn into a huge number in the unsigned product.
    if (pages < 0 || page_size < 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

std::string executable_directory() {
    std::string target(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", target.data(), target.size());
    // readlink cuts a long path without an error and adds no terminating zero, so a full buffer
    // counts as failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return {};
    target.resize(static_cast<std::size_t>(n));
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : target.substr(0, slash);
}

std::vector<std::string> path_directories() {
    std::vector<std::string> directories;
    const std::string path = get_env("PATH").value_or("");
    std::size_t start = 0;
    // The last entry has no colon and ends at path.size(); start then moves past it and the loop
    // stops. "/bin::/usr/bin" gives two directories, an unset PATH none.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) directories.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return directories;
}

std::string join_path(const std::string& directory, const std::string& relative) {
    if (!directory.empty() && directory.back() == '/') return directory + relative;
    return directory + "/" + relative;
}

namespace {

// access alone would accept a directory, whose execute bit means that it may be entered.
bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file to run, or empty with errno set (ENOENT when there is none).
std::string find_program(const std::string& program, const std::vector<std::string>& directories) {
    if (program.empty()) {
        errno = ENOENT;
        return {};
    }
    // Not checked here: a path that cannot be run shows up as an error of posix_spawn.
    if (program.find('/') != std::string::npos) return program;
    for (const std::string& directory : directories) {
        if (directory.empty()) continue;
        const std::string candidate = join_path(directory, program);
        if (is_executable_file(candidate)) return candidate;
    }
    errno = ENOENT;
    return {};
}

// While the child runs, the keyboard's interrupt keys are meant for it alone,
// as with system(): the parent ignores them and the child gets the defaults.
class InterruptsToChild {
public:
    InterruptsToChild() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int_);
        sigaction(SIGQUIT, &ignore, &old_quit_);
    }
    ~InterruptsToChild() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
    }
    // A copy would restore the saved handlers a second time, when it is destroyed itself.
    InterruptsToChild(const InterruptsToChild&) = delete;
    InterruptsToChild& operator=(const InterruptsToChild&) = delete;

private:
    struct sigaction old_int_ {};
    struct sigaction old_quit_ {};
};

}  // namespace

std::string last_line_of(const std::string& output) {
    constexpr std::size_t kLongest = 200;
    std::size_t end = output.size();
    while (end > 0 && (output[end - 1] == '\n' || output[end - 1] == '\r' || output[end - 1] == ' ')) --end;
    // For "a\nbad file\r\n" the end is now 10 and the newline found is at 1, so the line starts at
    // 2: "bad file". Output of blanks alone has end 0 and gives an empty line.
    const std::size_t newline = output.find_last_of("\r\n", end == 0 ? 0 : end - 1);
    const std::size_t start = newline == std::string::npos || end == 0 ? 0 : newline + 1;
    std::string line = output.substr(start, std::min(end - start, kLongest));
    // Without the unsigned cast, bytes above 127 could be negative and UTF-8 letters would become
    // '?'.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return line;
}

namespace {

// The child's standard error, read to its end (the child's exit closes it);
// only the last bytes are kept, which hold the last line.
std::string read_to_end(int fd) {
    constexpr std::size_t kKept = 4096;
    std::string tail;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        tail.append(buffer, static_cast<std::size_t>(got));
        // Trims only beyond 8192 bytes, back to 4096, so that the tail is not shifted on every
        // read.
        if (tail.size() > 2 * kKept) tail.erase(0, tail.size() - kKept);
    }
    return tail;
}

}  // namespace

int run_program(const std::string& program, const std::vector<std::string>& directories,
                const std::vector<std::string>& args, std::string* error_line) {
    const std::string file = find_program(program, directories);
    if (file.empty()) return -1;

    std::vector<char*> argv;
    // The child sees the name as given, not the path found. The pointers borrow from `program` and
    // `args`, which outlive the call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    InterruptsToChild interrupts;

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals stay ignored across exec; without this set the child would inherit that from
    // `interrupts` and Ctrl-C would stop neither process.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // The child's standard error into a pipe, when it is to be caught; both
    // ends close on exec, so the child keeps only its descriptor 2.
    int error_pipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (error_line != nullptr) {
        if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
            const int pipe_error = errno;
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attributes);
            errno = pipe_error;
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, error_pipe[1], 2);
    }

    // glibc's posix_spawn reports a failed exec in the child as its result.
    pid_t child = 0;
    const int spawn_error = posix_spawn(&child, file.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While the parent holds a write end, read_to_end would never see the end of the pipe.
    if (error_pipe[1] >= 0) ::close(error_pipe[1]);
    if (spawn_error != 0) {
        if (error_pipe[0] >= 0) ::close(error_pipe[0]);
        // posix_spawn returns its error instead of setting errno; it is stored after the clean-up
        // calls, which may change errno.
        errno = spawn_error;
        return -1;
    }
    // Read before waiting: a child that fills the pipe blocks until someone reads, and waitpid
    // would then never return.
    if (error_line != nullptr) {
        *error_line = last_line_of(read_to_end(error_pipe[0]));
        ::close(error_pipe[0]);
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGTERM, signal 15, gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);   // as the shell reports it
    return status;
}

}  // namespace platform
