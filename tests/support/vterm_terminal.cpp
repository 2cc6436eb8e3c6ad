/*
 * Runs a program on a pseudo-terminal and shows its output on the in-memory screen, so that a test
 * can type, wait and look. run() forks the child and keeps the master side; pump() is the one
 * place that reads the program's output, and it feeds the screen, whose answers are written back
 * as input. There is no background thread, so the screen moves on only while a waiting method
 * pumps. The exit status is collected by reap(), and output_closed_ is tracked apart from it,
 * because the process can end before its last output is read.
 */
#include "support/vterm_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {

// The steady clock keeps deadlines right when the system time is changed during a wait.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A write may take only part of the bytes: if 4 of 10 are accepted, the loop goes on with the
// other 6. An interrupted call is repeated; another error ends the writing without a report.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The pointers borrow from the given strings, which must outlive the result unchanged. The closing
// null is the end mark execve needs.
std::vector<char*> c_strings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::vector<std::string> default_environment() {
    // The terminal's own 16 colours, so that cells read as palette indices
    // 0-15; the tests of the other colour choices set NETLOUPE_PALETTE anew.
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "NETLOUPE_PALETTE=terminal"};
    // The tests' own trash and log socket (see tests/CMakeLists.txt), never the user's.
    for (const char* name : {"PATH", "HOME", "NETLOUPE_TRASH", "NETLOUPE_SYSLOG_SOCKET"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    return env;
}

std::string built_program(const std::string& name) { return std::string(NETLOUPE_BIN_DIR) + "/" + name; }

VtermTerminal::VtermTerminal(int columns, int rows) : screen_(columns, rows) {
    // Answers to the program's queries go back to it as input.
    screen_.on_reply([this](std::string_view reply) {
        if (master_fd_ < 0) return;
        write_all(master_fd_, reply);
        sent_ += reply.size();
    });
}

VtermTerminal::~VtermTerminal() {
    if (pid_ > 0 && !exited_) {
        // SIGKILL cannot be caught or ignored, so the blocking reap that follows does not hang on
        // a program that refuses to end, and no zombie is left.
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_fd_ >= 0) close(master_fd_);
    if (stderr_fd_ >= 0) close(stderr_fd_);
}

void VtermTerminal::click(int row, int column) {
    screen_.mouse_button(row, column, 1, true);
    screen_.mouse_button(row, column, 1, false);
}

// A wheel step is a press alone; it has no release.
void VtermTerminal::wheel(int row, int column, bool up) { screen_.mouse_button(row, column, up ? 4 : 5, true); }

bool VtermTerminal::run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& cwd) {
    RunOptions options;
    options.argv = argv;
    options.env = env;
    options.cwd = cwd;
    return run(options);
}

bool VtermTerminal::run(const RunOptions& options) {
    if (options.argv.empty()) {
        error_ = "no program to run";
        return false;
    }
    int stderr_pipe[2] = {-1, -1};
    // Both ends close on exec, but the copy dup2 makes as the child's standard error does not, so
    // the program keeps just that one.
    if (options.capture_stderr && pipe2(stderr_pipe, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Everything the child needs is made before the fork.
    std::vector<char*> argv = c_strings(options.argv);
    std::vector<char*> envp = c_strings(options.env);
    // The terminal starts at the emulator's size, so the program's first layout fits the screen
    // being checked.
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(screen_.columns());
    ws.ws_row = static_cast<unsigned short>(screen_.rows());

    pid_ = forkpty(&master_fd_, nullptr, nullptr, &ws);
    if (pid_ < 0) {
        error_ = std::string("forkpty: ") + std::strerror(errno);
        return false;
    }
    if (pid_ == 0) {
        // Blocked and ignored signals are inherited across execve; without this the program would
        // start with whatever the test runner had set.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH}) std::signal(s, SIG_DFL);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        if (options.stdin_from_dev_null) {
            int fd = open("/dev/null", O_RDONLY);
            dup2(fd, STDIN_FILENO);
        }
        if (options.capture_stderr) dup2(stderr_pipe[1], STDERR_FILENO);
        // No PATH search is made, so argv[0] must be a path. The call returns only on failure.
        execve(argv[0], argv.data(), envp.data());
        const char message[] = "e2e: cannot run the program\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        // _exit skips the exit handlers and buffered output copied from the test process. Status
        // 127 means the program could not be started, 126 that its directory could not be entered.
        _exit(127);
    }
    fcntl(master_fd_, F_SETFD, FD_CLOEXEC);
    if (options.capture_stderr) {
        // While the parent held this write end, reading the pipe would never reach its end.
        close(stderr_pipe[1]);
        stderr_fd_ = stderr_pipe[0];
    }
    return true;
}

void VtermTerminal::send(std::string_view bytes) {
    if (master_fd_ < 0) return;
    write_all(master_fd_, bytes);
    sent_ += bytes.size();
}

// The rchar line is a running total of the bytes the process's reads returned, so callers compare
// two values. Gives -1 if it cannot be read.
std::int64_t VtermTerminal::program_bytes_read() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    for (std::string name; io >> name;) {
        std::int64_t value = 0;
        if (!(io >> value)) break;
        if (name == "rchar:") return value;
    }
    return -1;
}

bool VtermTerminal::send_and_wait_read(const std::function<void()>& type, int timeout_ms) {
    // Both counters are taken before typing. With a total of 500 before and 3 bytes sent, the wait
    // ends once the total reaches 503.
    const std::int64_t read_before = program_bytes_read();
    const std::uint64_t sent_before = sent_;
    type();
    const auto sent = static_cast<std::int64_t>(sent_ - sent_before);
    if (read_before < 0) return false;
    return wait_until([&] { return program_bytes_read() - read_before >= sent; }, timeout_ms);
}

// Waits for output once and takes at most one buffer from each source. The result tells whether
// the terminal is still open, not whether anything arrived.
bool VtermTerminal::pump(int timeout_ms) {
    if (output_closed_ && stderr_fd_ < 0) return false;
    // poll skips negative descriptors, so a closed source needs no case of its own.
    pollfd fds[2] = {{output_closed_ ? -1 : master_fd_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}};
    int ready = poll(fds, 2, timeout_ms);
    if (ready <= 0) return !output_closed_;
    char buffer[4096];
    // A hang-up is read as well: remaining output may still come before the end shows.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = ::read(master_fd_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
            screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        } else if (n == 0 || errno != EINTR) {
            output_closed_ = true;  // Linux reports EIO once the program's side is closed
        }
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = ::read(stderr_fd_, buffer, sizeof buffer);
        if (n > 0) {
            stderr_.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            close(stderr_fd_);
            stderr_fd_ = -1;
        }
    }
    return !output_closed_;
}

bool VtermTerminal::wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    while (!condition()) {
        const std::int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        // Slices of at most 100 ms let conditions that do not depend on output be tested again.
        // Once the terminal is closed, one last test replaces the rest of the wait.
        if (!pump(static_cast<int>(std::min<std::int64_t>(left, 100))) && output_closed_) return condition();
    }
    return true;
}

// Rows are searched one by one, so text that wraps onto a second row is not found.
bool VtermTerminal::wait_for_text(std::string_view text, int timeout_ms) {
    return wait_until(
        [&] {
            for (int row = 0; row < screen_.rows(); ++row)
                if (screen_.row_text(row).find(text) != std::string::npos) return true;
            return false;
        },
        timeout_ms);
}

void VtermTerminal::reap(bool wait) {
    if (pid_ <= 0 || exited_) return;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    // With WNOHANG a running child gives 0, and the state stays as it was.
    if (r != pid_) return;
    exited_ = true;
    // Exit code 3 is kept as 3; death by SIGKILL (9) becomes 137, as in a shell.
    if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) status_ = 128 + WTERMSIG(status);
}

int VtermTerminal::wait_exit(int timeout_ms) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    while (true) {
        reap(false);
        // Both are required, so that the final output is on the screen before the test looks.
        if (exited_ && output_closed_) break;
        if (now_ms() > deadline) {
            if (exited_) break;  // something else still holds the terminal open
            return -1;
        }
        // Output is read all along: a program blocked on a full terminal would never end.
        if (!output_closed_ || stderr_fd_ >= 0)
            pump(20);
        else
            poll(nullptr, 0, 10);
    }
    while (stderr_fd_ >= 0 && now_ms() <= deadline) pump(20);
    return status_;
}

// Does not pump, unlike wait_exit, so it shows whether the program can end while nobody reads its
// output.
bool VtermTerminal::ends_unread(int timeout_ms) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        reap(false);
        if (exited_) return true;
        if (now_ms() > deadline) return false;
        poll(nullptr, 0, 10);
    }
}

void VtermTerminal::resize(int columns, int rows) {
    screen_.resize(columns, rows);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    // The kernel sends SIGWINCH to the terminal's foreground processes when the size changes.
    // Before run() only the emulator is resized, and run() takes its size from there.
    if (master_fd_ >= 0) ioctl(master_fd_, TIOCSWINSZ, &ws);
}

// The settings belong to the terminal pair, so the master side shows what the program set. Line
// input, echo, signal keys and CR-to-NL translation must all be on.
bool VtermTerminal::in_normal_mode() const {
    termios t{};
    if (master_fd_ < 0 || tcgetattr(master_fd_, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG) && (t.c_iflag & ICRNL);
}

void VtermTerminal::signal(int signal_number) {
    // After reaping, the process number may belong to another process, so nothing is sent.
    if (pid_ > 0 && !exited_) kill(pid_, signal_number);
}

}  // namespace e2e
