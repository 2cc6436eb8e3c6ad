/*
 * Wraps one libvterm instance so that a test can feed it bytes and question the resulting screen.
 * As feed() is processed, libvterm calls back the static on_ functions, which find their object
 * through the user pointer and keep cursor, mouse and scrollback state in it. Cells are not kept
 * here: the readers fetch them from libvterm at each call. Answers and mouse reports leave through
 * on_output, and are dropped while no reply handler is set.
 */
#include "support/vterm_screen.h"

#include <vterm.h>

#include "platform/terminal/cp437.h"

namespace e2e {

namespace {

// The defaults are tested first: libvterm marks them by flags on an ordinary colour, which would
// also pass as an indexed or RGB one.
int palette_index(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // an RGB colour
}

// Red 0x12, green 0x34 and blue 0x56 give 0x123456.
int rgb_of(const VTermColor& c) {
    if (!VTERM_COLOR_IS_RGB(&c) || VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    return c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A cell holds a base character and its combining marks, ended by 0 unless the array is full,
// hence both loop limits.
std::string cell_text(const VTermScreenCell& c) {
    if (c.chars[0] == 0) return " ";
    std::string s;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) s += utf8(c.chars[i]);
    return s;
}

}  // namespace

std::string utf8(char32_t c) { return platform::encode_utf8(c); }

VtermScreen::VtermScreen(int columns, int rows) : columns_(columns), rows_(rows) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the pointer to this table, not a copy, so the table must outlive the screens
    // that use it.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks cb{};
        cb.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            return on_property(prop, value, user);
        };
        cb.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
            return on_push_line(cols, cells, user);
        };
        return cb;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // With the alternate screen enabled libvterm reports a switch to it.
    vterm_screen_enable_altscreen(screen_, 1);
    // Reset after the callbacks are set, so that the initial cursor properties reach on_property
    // too.
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::feed(std::string_view bytes) {
    if (latin1_) {
        std::string decoded;
        // The emulator stays in UTF-8 mode, so each byte is converted first: 0xE9 goes in as C3
        // A9.
        for (const char c : bytes) decoded += utf8(static_cast<unsigned char>(c));
        vterm_input_write(vt_, decoded.data(), decoded.size());
        vterm_screen_flush_damage(screen_);
        return;
    }
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

void VtermScreen::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(vt_, rows, columns);
}

void VtermScreen::mouse_button(int row, int column, int button, bool pressed) {
    // A button event has no position of its own; it is reported where the pointer was last moved.
    vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
    vterm_mouse_button(vt_, button, pressed, VTERM_MOD_NONE);
}

int VtermScreen::on_property(int prop, void* value, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    auto* v = static_cast<VTermValue*>(value);
    switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = v->boolean; break;
        case VTERM_PROP_CURSORBLINK: self->cursor_blinking_ = v->boolean; break;
        case VTERM_PROP_CURSORSHAPE: self->cursor_shape_ = v->number; break;
        case VTERM_PROP_MOUSE: self->mouse_mode_ = v->number; break;
        case VTERM_PROP_ALTSCREEN:
            // Only ever set, so it still tells of the alternate screen after the program has left
            // it.
            if (v->boolean) self->alternate_screen_used_ = true;
            break;
        default: break;
    }
    return 1;
}

int VtermScreen::on_push_line(int columns, const void* cells, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    const auto* c = static_cast<const VTermScreenCell*>(cells);
    std::string line;
    for (int i = 0; i < columns; ++i) {
        // The cell after a double-width character is its right half and holds no text of its own.
        if (i > 0 && c[i - 1].width == 2) continue;
        line += cell_text(c[i]);
    }
    self->scrollback_.push_back(trimmed(line));
    return 1;
}

void VtermScreen::on_output(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    if (self->reply_) self->reply_(std::string_view(bytes, length));
}

std::string VtermScreen::row_text(int row) const {
    std::string line;
    for (int column = 0; column < columns_; ++column) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        line += cell_text(c);
        if (c.width == 2) ++column;
    }
    return trimmed(line);
}

std::string VtermScreen::text() const {
    std::string out;
    for (int row = 0; row < rows_; ++row) {
        out += row_text(row);
        out += '\n';
    }
    return out;
}

ScreenCell VtermScreen::cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    ScreenCell out;
    out.text = cell_text(c);
    out.foreground = palette_index(c.fg);
    out.background = palette_index(c.bg);
    out.bold = c.attrs.bold;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    out.underline = c.attrs.underline != 0;
    out.foreground_rgb = rgb_of(c.fg);
    out.background_rgb = rgb_of(c.bg);
    return out;
}

ScreenCursor VtermScreen::cursor() const {
    VTermPos pos{};
    // The position is asked of libvterm now, while visibility, blinking and shape are the last
    // values on_property stored.
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    ScreenCursor out;
    out.row = pos.row;
    out.column = pos.col;
    out.visible = cursor_visible_;
    out.blinking = cursor_blinking_;
    out.shape = static_cast<ScreenCursor::Shape>(cursor_shape_);
    return out;
}

}  // namespace e2e
