#include "platform/terminal/terminal_console.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/system/system.h"
#include "platform/terminal/line_mode_output.h"
#include "platform/terminal/locale_charset.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/terminfo.h"

namespace platform {

namespace {

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;

bool terminal_size(int& columns, int& rows) {
    winsize ws{};
    if (ioctl(kOutputFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    columns = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

// The input cannot be read any more: the terminal has gone. The program ends
// as a hangup would end it.
[[noreturn]] void terminal_gone() {
    terminal_guard::restore();
    std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
    _exit(128 + SIGHUP);
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::open(std::string& error) {
    if (!isatty(kInputFd) || !isatty(kOutputFd)) {
        error = "Standard input and output must be a terminal.";
        return nullptr;
    }
    if (!terminfo::load(kOutputFd, error)) return nullptr;
    const std::string codeset = locale_codeset();
    TerminalCapabilities caps = TerminalCapabilities::from_terminfo(is_utf8_codeset(codeset));
    if (!caps.utf8) caps.charset = codeset;
    // NETLOUPE_MOUSE=0: the mouse stays the terminal's (to select text).
    if (const char* mouse = std::getenv("NETLOUPE_MOUSE"); mouse != nullptr && std::strcmp(mouse, "0") == 0)
        caps.set_mouse_reporting(false);
    if (caps.cursor_address.empty() || caps.clear_screen.empty()) {
        const char* term = std::getenv("TERM");
        error = std::string("The terminal type \"") + (term ? term : "") + "\" cannot place the cursor.";
        return nullptr;
    }
    int columns = 0, rows = 0;
    if (!terminal_size(columns, rows)) {
        columns = terminfo::number_capability("cols");
        rows = terminfo::number_capability("lines");
    }
    if (columns < kMinimumColumns || rows < kMinimumRows) {
        error = "The terminal is " + std::to_string(columns < 0 ? 0 : columns) + " x " +
                std::to_string(rows < 0 ? 0 : rows) + " characters; at least " +
                std::to_string(kMinimumColumns) + " x " + std::to_string(kMinimumRows) + " are needed.";
        return nullptr;
    }
    return std::unique_ptr<TerminalConsole>(new TerminalConsole(columns, rows, std::move(caps)));
}

TerminalConsole::TerminalConsole(int columns, int rows, TerminalCapabilities caps)
    : presenter_(caps, columns, rows) {
    allocate(columns, rows);
    for (const auto& [sequence, key] : caps.key_sequences) decoder_.add_sequence(sequence, key);
    terminal_guard::install(kInputFd);
}

TerminalConsole::~TerminalConsole() {
    present();
    if (full_screen_ && !left_below_) write_out(presenter_.park_cursor(cursor_column_, cursor_row_));
    terminal_guard::restore();
    terminal_guard::uninstall();
}

void TerminalConsole::set_cursor_shape(CursorShape shape) {
    Console::set_cursor_shape(shape);
    if (shape == CursorShape::hidden && !full_screen_) enter_full_screen();
}

void TerminalConsole::enter_full_screen() {
    present();  // what line mode still holds goes out as text first
    enter_raw_input();
    full_screen_ = true;
    update_leaving_bytes();   // first: a signal from here on turns the mouse off again
    mouse_reporting(true);
    // The terminal is cleared once; the cell array starts out as blank as it is
    // (in place: the screen writer holds on to the array).
    for (std::size_t i = 0; i < cells_.size(); i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = 0x07;
    }
    presenter_.repaint_all();
    present();
}

void TerminalConsole::enter_raw_input() {
    if (raw_input_) return;
    termios t = terminal_guard::original_modes();
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(kInputFd, TCSADRAIN, &t);
    terminal_guard::set_active_modes(t);
    raw_input_ = true;
}

void TerminalConsole::leave_raw_input() {
    if (!raw_input_) return;
    tcsetattr(kInputFd, TCSADRAIN, &terminal_guard::original_modes());
    terminal_guard::set_active_modes(terminal_guard::original_modes());
    raw_input_ = false;
}

void TerminalConsole::write_out(const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(kOutputFd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{kOutputFd, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (n <= 0) return;  // the terminal is gone; nothing more to show
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

void TerminalConsole::take_terminal_events() {
    const bool resized = terminal_guard::take_resize();
    const bool continued = terminal_guard::take_continue();
    if (!full_screen_ || left_below_ || !(resized || continued)) return;
    // After a stop the shell has written on the screen: all of it is redrawn.
    // A new size is shown at once with the cells as they are; the screens
    // take it up when they choose to.
    int columns = columns_, rows = rows_;
    terminal_size(columns, rows);
    note_terminal_size(columns, rows);
    presenter_.set_terminal_size(columns, rows);
    presenter_.repaint_all();
    if (continued) mouse_reporting(true);   // the stop gave the mouse back to the terminal
    update_leaving_bytes();
}

void TerminalConsole::present() {
    if (left_below_) return;
    last_present_ms_ = monotonic_ms();
    if (!full_screen_) {
        terminal_guard::take_resize();
        terminal_guard::take_continue();
        write_out(take_line_mode_text(
            {cells_.data(), columns_, rows_, cursor_column_, cursor_row_, shell_column_}, presenter_.glyphs()));
        return;
    }
    take_terminal_events();
    write_out(presenter_.render(cells_.data(), cursor_column_, cursor_row_, cursor_shape_));
}

void TerminalConsole::mouse_reporting(bool on) {
    write_out(on ? presenter_.capabilities().mouse_on : presenter_.capabilities().mouse_off);
}

void TerminalConsole::update_leaving_bytes() {
    // The mouse goes back to the terminal on every way out, as the modes do.
    terminal_guard::set_restore_bytes(presenter_.restore_sequence() + presenter_.capabilities().mouse_off);
    terminal_guard::set_signal_bytes(presenter_.below_screen_sequence());
}

void TerminalConsole::take_pending_size() {
    if (!resize_pending()) return;
    Console::take_pending_size();
    presenter_.set_screen_size(columns_, rows_);
    update_leaving_bytes();
}

void TerminalConsole::present_throttled() {
    if (monotonic_ms() - last_present_ms_ >= kThrottleMs) present();
}

void TerminalConsole::repaint_all() {
    if (full_screen_) presenter_.repaint_all();
}

void TerminalConsole::leave_below_screen() {
    if (left_below_) return;
    present();
    // The same bytes as at a signal: the new line comes from the terminal, in
    // its own colours, not from the cell array in light grey on black.
    write_out(full_screen_ ? presenter_.below_screen_sequence() : std::string("\r\n"));
    Console::leave_below_screen();
    left_below_ = true;
    terminal_guard::set_signal_bytes("");
}

bool TerminalConsole::read_input(int timeout_ms, int wake_fd) {
    pollfd fds[3] = {{kInputFd, POLLIN, 0}, {terminal_guard::wake_fd(), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    // A descriptor of -1 is left out by poll itself.
    int ready = poll(fds, 3, timeout_ms);
    if (ready < 0 && errno != EINTR) terminal_gone();
    if (ready <= 0) return false;
    if (fds[1].revents & POLLIN) present();  // a resize or a continue: repaint at once
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[256];
        ssize_t n = ::read(kInputFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
        if (n <= 0) terminal_gone();
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), monotonic_ms());
    }
    return (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool TerminalConsole::take_suspend_key() {
    if (!decoder_.has_events() || after_extended_lead_ ||
        decoder_.next_event() != InputEvent::key_byte(kSuspendKey) || !terminal_guard::job_control())
        return false;
    decoder_.pop_event();
    present();
    terminal_guard::stop_program();
    present();   // continued: the whole screen again
    return true;
}

bool TerminalConsole::drop_unasked_mouse_event() {
    if (!decoder_.has_events() || !decoder_.next_event().mouse || !presenter_.capabilities().mouse_on.empty())
        return false;
    decoder_.pop_event();
    return true;
}

std::optional<InputEvent> TerminalConsole::peek_event() {
    do {
        if (!decoder_.has_events()) {
            enter_raw_input();
            read_input(0);
            decoder_.expire(monotonic_ms());
        }
    } while (take_suspend_key() || drop_unasked_mouse_event());
    if (!decoder_.has_events()) return std::nullopt;
    return decoder_.next_event();
}

TerminalConsole::Wakeup TerminalConsole::wait_for_input(bool or_resize, const WakeSource* source) {
    if (!decoder_.has_events()) {
        enter_raw_input();
        present();
    }
    do {
        while (!decoder_.has_events()) {
            if (or_resize && resize_pending()) return Wakeup::resize;
            const std::int64_t now = monotonic_ms();
            int timeout = decoder_.ms_until_expiry(now);
            if (source) {
                if (source->ms_left(now) == 0) return Wakeup::source;
                timeout = shorter_timeout(timeout, source->ms_left(now));
            }
            const bool source_ready = read_input(timeout, source ? source->descriptor : -1);
            decoder_.expire(monotonic_ms());
            // Keys typed go first: the source waits for the next wait.
            if (source_ready && !decoder_.has_events()) return Wakeup::source;
        }
    } while (take_suspend_key() || drop_unasked_mouse_event());
    return Wakeup::key;
}

InputEvent TerminalConsole::read_event() {
    wait_for_input(false);
    const InputEvent event = decoder_.pop_event();
    // The byte after a zero is a scan code, never a key of its own.
    if (!event.mouse) after_extended_lead_ = !after_extended_lead_ && event.byte == 0;
    return event;
}

bool TerminalConsole::wait_for_event_or_resize() {
    // A resize that came while a box waited for its keys goes first: the keys
    // typed since were typed on the screen at its new size.
    take_terminal_events();
    if (resize_pending()) return false;
    return wait_for_input(true) == Wakeup::key;
}

TerminalConsole::Wakeup TerminalConsole::wait_for_input_or(const WakeSource& source, bool or_resize) {
    if (or_resize) {
        take_terminal_events();
        if (resize_pending()) return Wakeup::resize;
    }
    return wait_for_input(or_resize, &source);
}

void TerminalConsole::suspend_for_child() {
    present();
    if (full_screen_) {
        write_out(presenter_.park_cursor(cursor_column_, cursor_row_));
        write_out(presenter_.restore_sequence());
        mouse_reporting(false);
    }
    leave_raw_input();
}

void TerminalConsole::resume_after_child() {
    if (!full_screen_) return;
    enter_raw_input();
    mouse_reporting(true);
    presenter_.repaint_all();
    present();
}

}  // namespace platform
