// Runs a program in a pseudo-terminal and reads its screen back through a
// real terminal emulator (libvterm), for end-to-end tests: send keys, wait for
// text to appear, look at cells, colours and the cursor, get the exit status.
//
// Every wait has a deadline, so a test whose program hangs fails instead of
// hanging; a program still running when the terminal goes is killed.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.h"

namespace e2e {

constexpr int kDefaultTimeoutMs = 15000;

struct RunOptions {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::vector<std::string> env;   // the whole environment, "NAME=value"
    std::string cwd;                // empty: the test's own directory
    bool stdin_from_dev_null = false;  // standard input not a terminal
    bool capture_stderr = false;       // standard error into stderr_text() instead of the screen
};

// TERM=xterm-256color, LANG=C.UTF-8, NETLOUPE_PALETTE=terminal, and PATH and
// HOME from the test's environment.
std::vector<std::string> default_environment();

// The path of a program built into the build's bin directory.
std::string built_program(const std::string& name);

class VtermTerminal {
public:
    explicit VtermTerminal(int columns = 80, int rows = 25);
    ~VtermTerminal();
    VtermTerminal(const VtermTerminal&) = delete;
    VtermTerminal& operator=(const VtermTerminal&) = delete;

    // Starts the program; false (and a message in error()) when it cannot.
    bool run(const RunOptions& options);
    bool run(const std::vector<std::string>& argv, const std::vector<std::string>& env = default_environment(),
             const std::string& cwd = "");

    // Bytes as if typed.
    void send(std::string_view bytes);
    // Runs `type` (keys sent, clicks) and waits until the program has read
    // every byte it sent. The bytes are told by the count of all the program
    // read (/proc/PID/io), so only for a program that reads nothing else
    // meanwhile, as at a question. False after the timeout.
    bool send_and_wait_read(const std::function<void()>& type, int timeout_ms = kDefaultTimeoutMs);

    // The mouse: a click of the left button (press and release) on a cell,
    // a notch of the wheel there. The terminal reports them only while the
    // program asks for reports.
    void click(int row, int column);
    void wheel(int row, int column, bool up);
    bool mouse_reported() const { return screen_.mouse_reported(); }

    // Reads the program's output until the screen shows `text` (anywhere, on
    // one row). False after the timeout or when the program ended without it.
    bool wait_for_text(std::string_view text, int timeout_ms = kDefaultTimeoutMs);
    // Reads the output until `condition` holds; false as above.
    bool wait_until(const std::function<bool()>& condition, int timeout_ms = kDefaultTimeoutMs);

    // Waits for the program to end and reads all it wrote. Returns its exit
    // status, 128 + the signal when a signal ended it, or -1 after the timeout.
    int wait_exit(int timeout_ms = kDefaultTimeoutMs);

    // The program's process id (-1 before run()).
    pid_t pid() const { return pid_; }
    // Whether the program ends within `timeout_ms` while none of its output
    // is read, as on a terminal that stopped reading. Its status is then what
    // wait_exit() returns.
    bool ends_unread(int timeout_ms);

    // Feeds bytes to the emulator as if something else had written them
    // before (a shell prompt), or to spoil what it shows.
    void emulate(std::string_view bytes) { screen_.feed(bytes); }
    // The terminal reads bytes 0x80-0xFF as ISO-8859-1, as under a Latin-1 locale.
    void set_latin1(bool latin1) { screen_.set_latin1(latin1); }

    // Whether the terminal's line discipline is back in its normal mode
    // (canonical input with echo), as a shell expects it.
    bool in_normal_mode() const;

    // Changes the terminal's size (the program gets SIGWINCH).
    void resize(int columns, int rows);
    // Sends a signal to the program.
    void signal(int signal_number);

    std::string screen_text() const { return screen_.text(); }
    std::string row_text(int row) const { return screen_.row_text(row); }
    ScreenCell cell(int row, int column) const { return screen_.cell(row, column); }
    ScreenCursor cursor() const { return screen_.cursor(); }
    const VtermScreen& screen() const { return screen_; }

    // Everything the program wrote to the terminal, byte for byte.
    const std::string& output() const { return output_; }
    const std::string& stderr_text() const { return stderr_; }
    const std::string& error() const { return error_; }
    bool running() const { return pid_ > 0 && !exited_; }

private:
    // Reads what is there, waiting at most `timeout_ms`. False once the
    // program's side of the terminal is closed and everything is read.
    bool pump(int timeout_ms);
    void reap(bool wait);

    VtermScreen screen_;
    int master_fd_ = -1;
    int stderr_fd_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    bool output_closed_ = false;
    int status_ = -1;
    // What the program read in all, from the terminal and from files; -1 when
    // it cannot be told.
    std::int64_t program_bytes_read() const;

    std::uint64_t sent_ = 0;   // bytes written to the program's input
    std::string output_;
    std::string stderr_;
    std::string error_;
};

}  // namespace e2e
