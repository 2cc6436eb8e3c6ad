// The console on a real terminal (standard input and output).
//
// It starts in line mode: what is written shows as plain text at the shell's
// cursor. Hiding the cursor enters full-screen mode: raw input, one clear,
// and from then on the terminal shows the cell array. No alternate screen is
// used, so the last screen stays on the terminal after the program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_presenter.h"

namespace platform {

class TerminalConsole : public Console {
public:
    static constexpr int kMinimumColumns = platform::kMinimumColumns;
    static constexpr int kMinimumRows = platform::kMinimumRows;
    static constexpr int kThrottleMs = 30;

    // The console on the terminal the program runs in, its size that of the
    // terminal now. Fails (null, and one line for stderr in `error`) when
    // standard input or output is not a terminal, its type is unknown or it is
    // smaller than 80 x 24.
    static std::unique_ptr<TerminalConsole> open(std::string& error);

    // Shows the last screen and hands the terminal back.
    ~TerminalConsole() override;

    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    void set_cursor_shape(CursorShape shape) override;

    std::optional<InputEvent> peek_event() override;
    InputEvent read_event() override;
    bool wait_for_event_or_resize() override;
    Wakeup wait_for_input_or(const WakeSource& source, bool or_resize) override;
    void take_pending_size() override;

    void present() override;
    void present_throttled() override;
    void repaint_all() override;

    void suspend_for_child() override;
    void resume_after_child() override;

    void leave_below_screen() override;

protected:
    void drop_queued_mouse_events() override { decoder_.drop_mouse_events(); }

private:
    TerminalConsole(int columns, int rows, TerminalCapabilities caps);

    void enter_full_screen();
    void enter_raw_input();
    void leave_raw_input();
    // Reads what the terminal has sent, waiting at most `timeout_ms` (-1: no
    // limit) in one poll over the terminal and `wake_fd` (-1: none); true
    // when `wake_fd` became readable.
    bool read_input(int timeout_ms, int wake_fd = -1);
    void write_out(const std::string& bytes);
    // Waits until an event is there, with `or_resize` a resize is pending,
    // or `source` (when given) fires.
    Wakeup wait_for_input(bool or_resize, const WakeSource* source = nullptr);
    // A resize or a continue after a stop, noted and shown at the next present.
    void take_terminal_events();
    // Asks the terminal for mouse reports, or stops them (where it has them).
    void mouse_reporting(bool on);
    // The bytes that hand the terminal back, for the current sizes.
    void update_leaving_bytes();
    // Ctrl-Z (byte 26, which no key table uses) stops the program as the
    // terminal's suspend key would, when a shell with job control can take it
    // back; it is then not delivered as a key. True when one was taken.
    bool take_suspend_key();
    // A mouse report the program did not ask for (some terminals send them
    // anyway, and none are asked for without a mouse mode) is taken for
    // nothing. True when one was taken.
    bool drop_unasked_mouse_event();

    static constexpr std::uint8_t kSuspendKey = 26;

    TerminalPresenter presenter_;
    KeyDecoder decoder_;
    bool full_screen_ = false;
    bool left_below_ = false;           // the shell's line is below the screen: nothing more is drawn
    bool raw_input_ = false;
    bool after_extended_lead_ = false;   // the last byte read was the zero of an extended key
    int shell_column_ = 0;
    std::int64_t last_present_ms_ = 0;
};

}  // namespace platform
