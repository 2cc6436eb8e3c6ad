// platform/terminal/ owns the screen and the keyboard: the console interface
// and its two backends (the terminal and the headless one for tests), the
// presenter that turns cells into escape sequences, the key decoder, the guard
// that gives the terminal its modes back on every way out, terminfo and the
// capabilities read from it, code page 437 glyphs and the SGR vocabulary. It
// never touches a file of the host; it shares only platform/system/ with
// platform/files/.
//
// The text console: a screen of cells (code page 437 character, display
// attribute), the visible cursor, and the input of the keyboard and the mouse.
//
// Everything above the platform layer talks to the screen and the keyboard
// only through this interface. Two backends implement it: the terminal
// (terminal_console.h) and an in-memory console for tests (headless_console.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/system/wake_source.h"
#include "platform/terminal/input_event.h"

namespace platform {

enum class CursorShape { hidden, normal, solid };

// The smallest screen every layout fits on.
inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 24;   // every layout is computed from the size

class Console {
public:
    virtual ~Console() = default;

    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // Row-major cell array, two bytes a cell: character, attribute.
    std::uint8_t* cells() { return cells_.data(); }
    const std::uint8_t* cells() const { return cells_.data(); }

    // The visible cursor (0-based). Moving it off the screen is allowed; the
    // backends clamp it when they show it.
    virtual void set_cursor_position(int column, int row) { cursor_column_ = column; cursor_row_ = row; }
    void get_cursor_position(int& column, int& row) const { column = cursor_column_; row = cursor_row_; }
    virtual void set_cursor_shape(CursorShape shape) { cursor_shape_ = shape; }
    CursorShape cursor_shape() const { return cursor_shape_; }

    // Rectangles are 1-based and inclusive, as the DOS text services took them.
    // Both refuse (return false) a rectangle that is not wholly on the screen.
    bool read_rect(int left, int top, int right, int bottom, std::uint8_t* dest) const;
    bool write_rect(int left, int top, int right, int bottom, const std::uint8_t* src);

    // Scrolls the 0-based inclusive rectangle by one line, up or down; the freed
    // line becomes blanks in `fill_attribute`. Off-screen parts are ignored.
    void scroll_rect(int left, int top, int right, int bottom, bool up, std::uint8_t fill_attribute);

    // Keyboard and mouse: the input as events, oldest first, each a byte of
    // the PC keyboard's stream (a zero byte followed by the scan code for an
    // extended key) or a mouse event (platform/terminal/input_event.h).
    // The next event, if one is there, without taking it or waiting.
    virtual std::optional<InputEvent> peek_event() = 0;
    virtual InputEvent read_event() = 0;   // blocks until an event is there

    // Keys only: the same stream with its mouse events dropped.
    bool key_waiting();
    std::uint8_t read_key_byte();   // blocks until a byte is there

    // The terminal's size can change while the program runs. The cell array
    // keeps its size until the screens take the new one up, at a point of
    // their choosing (a screen waiting for a key in a box keeps its size until
    // the box is closed); until then the old cells are shown, cut or with
    // blanks around them.
    bool resize_pending() const { return pending_columns_ != columns_ || pending_rows_ != rows_; }
    int pending_columns() const { return pending_columns_; }
    int pending_rows() const { return pending_rows_; }
    // Blocks until an event is there (true) or a resize is pending (false).
    virtual bool wait_for_event_or_resize() = 0;
    // What ended a wait for input that also wakes for something else.
    enum class Wakeup { key, resize, source };
    // Blocks until an event is there, a resize is pending (only with
    // `or_resize`) or `source` fires: its descriptor is readable or its
    // moment has come. Nothing is read from the descriptor.
    virtual Wakeup wait_for_input_or(const WakeSource& source, bool or_resize) = 0;
    // Gives the cell array the terminal's size: the cells both sizes share
    // keep what they hold, new ones are blanks in attribute 7. The mouse
    // events the backend still holds from before are dropped: they point at
    // cells of the old layout.
    virtual void take_pending_size();

    // Puts the cell array on the real screen. `present` always does;
    // `present_throttled` at most every 30 ms, for progress during long work.
    virtual void present() {}
    virtual void present_throttled() {}
    // Makes the next present send every cell again, for a terminal whose
    // screen other output has disturbed.
    virtual void repaint_all() {}

    // Hands the terminal to a child program and takes it back afterwards.
    virtual void suspend_for_child() {}
    virtual void resume_after_child() {}

    // The program ends below its last screen, as when a signal ends it: the
    // screen moves up one row, box and all, and the cursor goes to the start
    // of the new last row, which the terminal leaves in its own colours for
    // the shell. Nothing is drawn after it.
    virtual void leave_below_screen();

protected:
    // Takes the mouse events out of the backend's queue of input.
    virtual void drop_queued_mouse_events() {}

    // Sets the size; every cell becomes a blank in attribute 7.
    void allocate(int columns, int rows);
    // The backends tell of the terminal's size when they learn it.
    void note_terminal_size(int columns, int rows) {
        pending_columns_ = columns;
        pending_rows_ = rows;
    }

    int columns_ = 0;
    int rows_ = 0;
    int pending_columns_ = 0;
    int pending_rows_ = 0;
    std::vector<std::uint8_t> cells_;
    int cursor_column_ = 0;
    int cursor_row_ = 0;
    CursorShape cursor_shape_ = CursorShape::normal;
};

// The console the program runs on. Set once by the entry (or by a test);
// without one (the command-line modes) console() throws std::logic_error.
Console& console();
void set_console(Console* console);

}  // namespace platform
