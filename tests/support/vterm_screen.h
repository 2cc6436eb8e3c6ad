// A terminal emulator in memory (libvterm): bytes go in, and what a user
// would see comes out as text, colours, attributes and the cursor.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

struct ScreenCell {
    std::string text;    // UTF-8, " " for an empty cell
    int foreground = -1; // palette index 0-255 (8-15 bright), -1 the default colour, -2 direct colour
    int background = -1;
    int foreground_rgb = -1;   // 0xRRGGBB where direct colour was sent, else -1
    int background_rgb = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
};

struct ScreenCursor {
    int row = 0;
    int column = 0;
    bool visible = true;
    bool blinking = true;
    enum Shape { block = 1, underline = 2, bar = 3 } shape = block;
};

class VtermScreen {
public:
    VtermScreen(int columns, int rows);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    // Bytes 0x80-0xFF fed from now on are ISO-8859-1 characters, as on a
    // Latin-1 terminal, rather than UTF-8.
    void set_latin1(bool latin1) { latin1_ = latin1; }
    void resize(int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // One row as UTF-8 text, trailing blanks removed.
    std::string row_text(int row) const;
    // All rows joined with '\n' (each trimmed), for whole-screen checks.
    std::string text() const;
    ScreenCell cell(int row, int column) const;
    ScreenCursor cursor() const;

    // Rows that scrolled off the top, oldest first, trimmed.
    const std::vector<std::string>& scrollback() const { return scrollback_; }
    bool alternate_screen_used() const { return alternate_screen_used_; }

    // Whether the program asked for mouse reports (and has not stopped them).
    bool mouse_reported() const { return mouse_mode_ != 0; }
    // The user's mouse on cell (row, column): a button (1-3, 4 and 5 the
    // wheel) pressed or released there. What the emulator reports goes where
    // its answers go.
    void mouse_button(int row, int column, int button, bool pressed);

    // Where the emulator's answers to queries go (the program's input).
    void on_reply(std::function<void(std::string_view)> handler) { reply_ = std::move(handler); }

private:
    static int on_property(int prop, void* value, void* user);
    static int on_push_line(int columns, const void* cells, void* user);
    static void on_output(const char* bytes, std::size_t length, void* user);

    VTerm* vt_;
    VTermScreen* screen_;
    int columns_;
    int rows_;
    bool cursor_visible_ = true;
    bool cursor_blinking_ = true;
    int cursor_shape_ = 1;
    bool alternate_screen_used_ = false;
    bool latin1_ = false;
    int mouse_mode_ = 0;
    std::vector<std::string> scrollback_;
    std::function<void(std::string_view)> reply_;
};

// UTF-8 for one code point.
std::string utf8(char32_t code_point);

}  // namespace e2e
