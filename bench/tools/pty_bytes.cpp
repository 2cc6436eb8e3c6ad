// pty_bytes: runs a program on a pseudo-terminal and counts the bytes it
// writes to the terminal: for its first screen, then for each key sent.
//
//   pty_bytes [--size 80x25] [--quiet MS] [--keys down,pgdn,right,...] [--until-exit] [--log FILE]
//             -- PROGRAM ARGS...
//
// A screen counts as done when the program has written nothing for the quiet
// time (default 300 ms). Prints one line per figure: "first BYTES MS", then
// "KEY BYTES MS" for every key in the order sent, MS being the time from the
// start (or the key) to the last byte of that screen. Keys: down up pgdn pgup
// right left home end del enter esc q n y S, a pager's j k space b,
// str:TEXT for typed text, and idle:MS, which sends nothing for MS ms and
// prints "idle BYTES MS TICKS", TICKS being the CPU time (in clock ticks) the
// program used meanwhile. Before the program is ended (SIGTERM, then
// SIGKILL), "peak_kb KB 0" gives its peak resident memory (VmHWM).
// --log keeps every byte written, each screen's after a line "=== KEY".
// --until-exit: the last key ends the program (a save, say, that may go
// quiet for longer than the quiet time while it syncs): its figure runs to
// the program's last byte before it exits, however long the pauses.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Key {
    const char* name;
    const char* bytes;
};

constexpr Key kKeys[] = {
    {"down", "\x1b[B"}, {"up", "\x1b[A"},   {"right", "\x1b[C"}, {"left", "\x1b[D"}, {"pgdn", "\x1b[6~"},
    {"pgup", "\x1b[5~"}, {"home", "\x1b[H"}, {"end", "\x1b[F"},   {"enter", "\r"},    {"esc", "\x1b"},
    {"q", "q"},          {"n", "n"},         {"y", "y"},          {"S", "S"},         {"del", "\x1b[3~"},
    // A pager's own keys: a line down and up, a page down and up.
    {"j", "j"},          {"k", "k"},         {"space", " "},      {"b", "b"},
};

long long now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
long long now_ms() { return now_us() / 1000; }

// User and system CPU time of a process so far, in clock ticks.
long long cpu_ticks(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* stat = std::fopen(path.c_str(), "r");
    if (stat == nullptr) return -1;
    char text[1024] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[n] = 0;
    // Fields 14 and 15, counted after the name's closing parenthesis.
    const char* at = std::strrchr(text, ')');
    if (at == nullptr) return -1;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) return -1;
    return static_cast<long long>(user + system);
}

long long peak_resident_kb(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* status = std::fopen(path.c_str(), "r");
    if (status == nullptr) return -1;
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %lld", &kb) == 1) break;
    std::fclose(status);
    return kb;
}

std::FILE* log_file = nullptr;
long long last_byte_us = 0;

// Reads until nothing has come for `quiet_ms` (or 60 s in all); returns the
// bytes read. last_byte_us is when the last of them came.
long long drain(int fd, int quiet_ms, bool& closed) {
    long long total = 0;
    const long long deadline = now_ms() + 60000;
    char buffer[65536];
    while (!closed && now_ms() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, quiet_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            closed = true;
            break;
        }
        total += n;
        last_byte_us = now_us();
        if (log_file != nullptr) std::fwrite(buffer, 1, static_cast<std::size_t>(n), log_file);
    }
    return total;
}

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: pty_bytes [--size COLSxROWS] [--quiet MS] [--keys K,K,...] [--until-exit] [--log FILE]"
                 " -- PROGRAM ARGS...\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    int columns = 80, rows = 25, quiet_ms = 300;
    bool until_exit = false;
    std::vector<std::pair<std::string, std::string>> keys;   // name, bytes
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--until-exit") {
            until_exit = true;
            continue;
        }
        if (i + 1 >= argc) usage();
        if (arg == "--size") {
            if (std::sscanf(argv[++i], "%dx%d", &columns, &rows) != 2) usage();
        } else if (arg == "--log") {
            log_file = std::fopen(argv[++i], "wb");
            if (log_file == nullptr) {
                std::perror(argv[i]);
                return 2;
            }
        } else if (arg == "--quiet") {
            quiet_ms = std::atoi(argv[++i]);
        } else if (arg == "--keys") {
            std::string list = argv[++i];
            std::size_t start = 0;
            while (start <= list.size()) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                const std::string name = list.substr(start, comma - start);
                const Key* found = nullptr;
                for (const Key& k : kKeys)
                    if (name == k.name) found = &k;
                if (name.rfind("str:", 0) == 0) {
                    keys.emplace_back("str", name.substr(4));
                } else if (name.rfind("idle:", 0) == 0) {
                    keys.emplace_back("idle", name.substr(5));
                } else if (found != nullptr) {
                    keys.emplace_back(name, found->bytes);
                } else {
                    std::fprintf(stderr, "pty_bytes: unknown key %s\n", name.c_str());
                    return 2;
                }
                start = comma + 1;
            }
        } else {
            usage();
        }
    }
    if (i >= argc) usage();

    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    const long long started_us = now_us();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("pty_bytes: forkpty");
        return 1;
    }
    if (pid == 0) {
        execvp(argv[i], argv + i);
        std::perror("pty_bytes: exec");
        _exit(127);
    }

    bool closed = false;
    last_byte_us = started_us;
    const long long first = drain(master, quiet_ms, closed);
    std::printf("first %lld %.1f\n", first, (last_byte_us - started_us) / 1000.0);
    for (const auto& [name, bytes] : keys) {
        if (closed) break;
        if (log_file != nullptr) std::fprintf(log_file, "\n=== %s\n", name.c_str());
        const long long sent_us = now_us();
        last_byte_us = sent_us;
        if (name == "idle") {
            const long long ticks_before = cpu_ticks(pid);
            const long long until = now_ms() + std::atoll(bytes.c_str());
            long long got = 0;
            while (!closed && now_ms() < until) got += drain(master, static_cast<int>(std::max(1LL, until - now_ms())), closed);
            std::printf("idle %lld %.1f %lld\n", got, (now_us() - sent_us) / 1000.0, cpu_ticks(pid) - ticks_before);
            continue;
        }
        if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
        long long got = drain(master, quiet_ms, closed);
        if (until_exit && &bytes == &keys.back().second) {
            const long long deadline = now_ms() + 60000;
            while (!closed && now_ms() < deadline) got += drain(master, quiet_ms, closed);
        }
        std::printf("%s %lld %.1f\n", name.c_str(), got, (last_byte_us - sent_us) / 1000.0);
    }
    std::printf("peak_kb %lld 0\n", peak_resident_kb(pid));
    std::fflush(stdout);

    kill(pid, SIGTERM);
    for (int tries = 0; tries < 50; ++tries) {
        drain(master, 20, closed);
        if (waitpid(pid, nullptr, WNOHANG) == pid) return 0;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 0;
}
