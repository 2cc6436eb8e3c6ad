#include "platform/terminal/terminal_guard.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/system/system.h"

namespace platform::terminal_guard {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Everything the handlers touch is set up before they are installed, and the
// restore bytes are changed only with the signals blocked.
int g_tty_fd = -1;
termios g_modes{};
char g_restore[512];
std::size_t g_restore_length = 0;
char g_signal_bytes[128];
std::size_t g_signal_length = 0;
termios g_active{};
volatile sig_atomic_t g_active_set = 0;
volatile sig_atomic_t g_installed = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake_pipe[2] = {-1, -1};
struct sigaction g_previous[sizeof kEndingSignals / sizeof kEndingSignals[0]];
struct sigaction g_previous_winch;
struct sigaction g_previous_stop;
struct sigaction g_previous_continue;
struct sigaction g_stop_action;
bool g_stop_handled = false;
bool g_job_control = false;
bool g_atexit_registered = false;

constexpr int kWriteDeadlineMs = 1000;

// Writes what the terminal takes until the deadline, then gives up. A
// terminal that stopped reading (a stalled connection with its output queue
// full) must not keep a signal from ending the program, nor the program from
// ending. The descriptor is made non-blocking only for these writes.
void write_with_deadline(int fd, const char* data, std::size_t length, std::int64_t deadline) {
    if (length == 0) return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return;
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) break;
        const std::int64_t left = deadline - monotonic_ms();
        if (left <= 0) break;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags);
}

void restore_now(std::int64_t deadline) {
    if (!g_installed) return;
    int saved_errno = errno;
    // TCSANOW: waiting for the output to drain could wait for ever. The output
    // modes are never changed, so nothing already written is taken otherwise.
    tcsetattr(g_tty_fd, TCSANOW, &g_modes);
    write_with_deadline(g_tty_fd, g_restore, g_restore_length, deadline);
    errno = saved_errno;
}

void on_ending_signal(int signal_number) {
    const std::int64_t deadline = monotonic_ms() + kWriteDeadlineMs;
    if (g_installed) {
        const int saved_errno = errno;
        write_with_deadline(g_tty_fd, g_signal_bytes, g_signal_length, deadline);
        errno = saved_errno;
    }
    restore_now(deadline);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);  // delivered when this handler returns
}

void wake_up() {
    if (g_wake_pipe[1] >= 0) {
        char b = 1;
        (void)!::write(g_wake_pipe[1], &b, 1);
    }
}

void on_resize(int) {
    int saved_errno = errno;
    g_resized = 1;
    wake_up();
    errno = saved_errno;
}

// Continued after a stop: the shell has had the terminal meanwhile, in its own
// modes and with its own output on the screen. Only a program in the
// foreground takes the terminal back; one continued in the background waits
// until it is brought to the foreground (and continued again).
void on_continue(int) {
    if (!g_installed) return;
    const int saved_errno = errno;
    if (tcgetpgrp(g_tty_fd) == getpgrp()) {
        if (g_active_set) tcsetattr(g_tty_fd, TCSANOW, &g_active);
        g_continued = 1;
        wake_up();
    }
    errno = saved_errno;
}

// A stop: the terminal as the shell expects it, the cursor under the last
// screen, then the stop the signal's default action makes.
void on_stop(int signal_number) {
    const int saved_errno = errno;
    // In the background the terminal is the shell's already.
    if (g_installed && tcgetpgrp(g_tty_fd) == getpgrp()) {
        const std::int64_t deadline = monotonic_ms() + kWriteDeadlineMs;
        write_with_deadline(g_tty_fd, g_signal_bytes, g_signal_length, deadline);
        restore_now(deadline);
    }

    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = SIG_DFL;
    sigaction(signal_number, &stop, nullptr);
    sigset_t just_this, old;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    raise(signal_number);                              // pending: blocked in its handler
    sigprocmask(SIG_UNBLOCK, &just_this, &old);        // stops here until continued
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(signal_number, &g_stop_action, nullptr);
    on_continue(SIGCONT);
    errno = saved_errno;
}

void block_signals(sigset_t& old) {
    sigset_t all;
    sigemptyset(&all);
    for (int s : kEndingSignals) sigaddset(&all, s);
    sigaddset(&all, SIGWINCH);
    sigaddset(&all, SIGTSTP);
    sigaddset(&all, SIGCONT);
    sigprocmask(SIG_BLOCK, &all, &old);
}

}  // namespace

void install(int tty_fd) {
    g_tty_fd = tty_fd;
    tcgetattr(tty_fd, &g_modes);
    g_restore_length = 0;
    g_signal_length = 0;
    g_active = g_modes;
    g_active_set = 1;
    if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        g_wake_pipe[0] = g_wake_pipe[1] = -1;
    g_resized = 0;
    g_continued = 0;
    g_installed = 1;

    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_ending_signal;
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
        sigaction(kEndingSignals[i], &sa, &g_previous[i]);
    sa.sa_handler = on_resize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &g_previous_winch);

    // A stop signal ignored at start stays ignored (a shell without job
    // control set it so), as less does.
    sigaction(SIGTSTP, nullptr, &g_previous_stop);
    g_stop_handled = g_previous_stop.sa_handler != SIG_IGN;
    g_job_control = g_stop_handled && getpgrp() != getsid(0);
    if (g_stop_handled) {
        g_stop_action = sa;
        g_stop_action.sa_handler = on_stop;
        sigaction(SIGTSTP, &g_stop_action, nullptr);
    }
    sa.sa_handler = on_continue;
    sigaction(SIGCONT, &sa, &g_previous_continue);

    if (!g_atexit_registered) {
        std::atexit(restore);
        g_atexit_registered = true;
    }
}

void uninstall() {
    if (!g_installed) return;
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
        sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    sigaction(SIGWINCH, &g_previous_winch, nullptr);
    if (g_stop_handled) sigaction(SIGTSTP, &g_previous_stop, nullptr);
    sigaction(SIGCONT, &g_previous_continue, nullptr);
    g_installed = 0;
}

void set_restore_bytes(const std::string& bytes) {
    sigset_t old;
    block_signals(old);
    g_restore_length = std::min(bytes.size(), sizeof g_restore);
    std::memcpy(g_restore, bytes.data(), g_restore_length);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void set_signal_bytes(const std::string& bytes) {
    sigset_t old;
    block_signals(old);
    g_signal_length = std::min(bytes.size(), sizeof g_signal_bytes);
    std::memcpy(g_signal_bytes, bytes.data(), g_signal_length);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

const termios& original_modes() { return g_modes; }

void set_active_modes(const termios& modes) {
    sigset_t old;
    block_signals(old);
    g_active = modes;
    g_active_set = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool job_control() { return g_job_control; }

void stop_program() {
    if (g_job_control) kill(0, SIGTSTP);
}

void restore() { restore_now(monotonic_ms() + kWriteDeadlineMs); }

int wake_fd() { return g_wake_pipe[0]; }

namespace {

void drain_wake_pipe() {
    char buffer[64];
    while (g_wake_pipe[0] >= 0 && ::read(g_wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

bool take_resize() {
    drain_wake_pipe();
    bool resized = g_resized;
    g_resized = 0;
    return resized;
}

bool take_continue() {
    drain_wake_pipe();
    bool continued = g_continued;
    g_continued = 0;
    return continued;
}

}  // namespace platform::terminal_guard
