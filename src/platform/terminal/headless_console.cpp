/*
 * Plays a scripted queue of key bytes, mouse events and resizes to the code that uses the console,
 * and lets a test read the screen back as text. The add_ calls fill the queue; peeking, reading
 * and waiting first absorb the resizes at its front, so a resize takes effect only once the events
 * queued before it are gone. When the script runs out, reading throws instead of blocking.
 */
#include "platform/terminal/headless_console.h"

#include <cerrno>

#include <poll.h>

#include "platform/system/system.h"
#include "platform/terminal/cp437.h"

namespace platform {

HeadlessConsole::HeadlessConsole(int columns, int rows) { allocate(columns, rows); }

void HeadlessConsole::add_key(int key_code) {
    // A negative code is an extended key: -72 queues a zero byte and then 72.
    if (key_code < 0) {
        input_.push_back({InputEvent::key_byte(0)});
        input_.push_back({InputEvent::key_byte(static_cast<std::uint8_t>(-key_code))});
    } else {
        input_.push_back({InputEvent::key_byte(static_cast<std::uint8_t>(key_code))});
    }
}

void HeadlessConsole::add_keys(std::initializer_list<int> key_codes) {
    for (int k : key_codes) add_key(k);
}

void HeadlessConsole::add_text(const std::string& typed) {
    for (unsigned char c : typed) input_.push_back({InputEvent::key_byte(c)});
}

void HeadlessConsole::add_mouse(const MouseEvent& event) { input_.push_back({InputEvent::mouse_event(event)}); }

void HeadlessConsole::add_click(int column, int row) {
    MouseEvent event;
    event.button = MouseEvent::Button::left;
    event.column = column;
    event.row = row;
    add_mouse(event);
    event.action = MouseEvent::Action::release;
    add_mouse(event);
}

void HeadlessConsole::add_wheel(int column, int row, bool up, int notches) {
    MouseEvent event;
    event.action = up ? MouseEvent::Action::wheel_up : MouseEvent::Action::wheel_down;
    event.column = column;
    event.row = row;
    for (int i = 0; i < notches; ++i) add_mouse(event);
}

void HeadlessConsole::drop_scripted_mouse_events() {
    std::erase_if(input_, [](const Input& input) { return input.event.mouse.has_value(); });
}

// A nonzero column count is what marks an entry as a resize, so `columns` must not be 0.
void HeadlessConsole::add_resize(int columns, int rows) { input_.push_back({{}, columns, rows}); }

void HeadlessConsole::take_resizes() {
    // Of several resizes in a row the last one counts: 100x30 and then 120x40 leaves 120x40
    // pending.
    while (!input_.empty() && input_.front().columns != 0) {
        note_terminal_size(input_.front().columns, input_.front().rows);
        input_.pop_front();
    }
}

std::optional<InputEvent> HeadlessConsole::peek_event() {
    take_resizes();
    if (input_.empty()) return std::nullopt;
    return input_.front().event;
}

InputEvent HeadlessConsole::read_event() {
    take_resizes();
    if (input_.empty()) throw KeyScriptExhausted();
    const InputEvent event = input_.front().event;
    input_.pop_front();
    return event;
}

bool HeadlessConsole::wait_for_event_or_resize() {
    take_resizes();
    // An empty script is left to read_event, which a test console may
    // override to add keys as the code waits.
    return !resize_pending();
}

HeadlessConsole::Wakeup HeadlessConsole::wait_for_input_or(const WakeSource& source, bool or_resize) {
    take_resizes();
    if (or_resize && resize_pending()) return Wakeup::resize;
    // when_idle gets one chance per wait to add input, which may begin with resizes, so they are
    // taken again after it.
    if (input_.empty() && when_idle) {
        when_idle();
        take_resizes();
        if (or_resize && resize_pending()) return Wakeup::resize;
    }
    if (!input_.empty()) return Wakeup::key;
    // With no input left and nothing to wake on, the wait could never end.
    if (source.empty()) throw KeyScriptExhausted();
    pollfd watched{source.descriptor, POLLIN, 0};
    // The time left is worked out afresh on each pass, so a signal that interrupts poll does not
    // restart the full wait.
    while (poll(&watched, 1, source.ms_left(monotonic_ms())) < 0 && errno == EINTR) {
    }
    ++source_waits;
    return Wakeup::source;
}

// The result can hold more bytes than there are columns: a frame glyph takes three in UTF-8.
std::string HeadlessConsole::line(int row) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) out += cp437_to_utf8(char_at(c, row));
    return out;
}

// Cells holding 0x00 or 0xFF at the end of a row are cut like spaces, since their glyph is a
// space.
std::vector<std::string> HeadlessConsole::picture() const {
    std::vector<std::string> rows;
    for (int r = 0; r < rows_; ++r) {
        std::string s = line(r);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        rows.push_back(s);
    }
    return rows;
}

std::string HeadlessConsole::text() const {
    std::string out;
    for (const auto& row : picture()) {
        out += row;
        out += '\n';
    }
    return out;
}

std::uint8_t HeadlessConsole::char_at(int column, int row) const {
    return cells_[(static_cast<std::size_t>(row) * columns_ + column) * 2];
}

std::uint8_t HeadlessConsole::attr_at(int column, int row) const {
    return cells_[(static_cast<std::size_t>(row) * columns_ + column) * 2 + 1];
}

void HeadlessConsole::fill_pattern() {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            std::size_t i = (static_cast<std::size_t>(r) * columns_ + c) * 2;
            // Neighbouring cells differ in both bytes: row 2, column 30 gets 'g' (32 % 26 = 6) and
            // attribute 2 * 7 + 30 = 44.
            cells_[i] = static_cast<std::uint8_t>('a' + (r + c) % 26);
            cells_[i + 1] = static_cast<std::uint8_t>((r * 7 + c) & 0x7F);
        }
}

}  // namespace platform
