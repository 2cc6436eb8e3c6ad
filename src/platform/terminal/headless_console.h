// An in-memory console for tests: the same cell array, keys from a script,
// and the screen read back as a text picture and as attributes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/terminal/console.h"

namespace platform {

// Thrown when the code under test waits for a key the script does not have,
// so that such a test fails at once instead of hanging.
struct KeyScriptExhausted : std::runtime_error {
    KeyScriptExhausted() : std::runtime_error("the key script ran out of keys") {}
};

class HeadlessConsole : public Console {
public:
    explicit HeadlessConsole(int columns = 80, int rows = 25);

    // Keys as KeyCode values: 1-255 an ordinary key, negative an extended key
    // (minus its scan code), queued as the keyboard bytes they stand for.
    void add_keys(std::initializer_list<int> key_codes);
    void add_key(int key_code);
    void add_text(const std::string& typed);   // each byte as one key
    // A mouse event, queued among the keys (platform/terminal/mouse_event.h).
    void add_mouse(const MouseEvent& event);
    // A press and release of the left button on a cell, and a turn of the wheel there.
    void add_click(int column, int row);
    void add_wheel(int column, int row, bool up, int notches = 1);
    // The terminal takes this size when the script gets here.
    void add_resize(int columns, int rows);
    // What the script still holds: key bytes, mouse events and resizes.
    std::size_t keys_left() const { return input_.size(); }

    std::optional<InputEvent> peek_event() override;
    InputEvent read_event() override;
    bool wait_for_event_or_resize() override;
    // With events in the script, an event. Otherwise `when_idle` is called
    // first (a test changes what the program watches there, or adds keys);
    // with still none the wait is real: poll() on the source's descriptor, up
    // to its moment. A source with neither ends the script (KeyScriptExhausted).
    Wakeup wait_for_input_or(const WakeSource& source, bool or_resize) override;
    std::function<void()> when_idle;
    int source_waits = 0;   // waits that the source ended

    void present() override { ++present_count; }
    void present_throttled() override { ++present_count; }
    void suspend_for_child() override { ++child_runs; }
    void repaint_all() override { ++repaint_requests; }

    // Row `row` as UTF-8 text (code page 437 glyphs), trailing blanks kept.
    std::string line(int row) const;
    // All rows, each with its trailing blanks removed.
    std::vector<std::string> picture() const;
    // The rows joined with '\n', trailing blanks removed, for whole-screen checks.
    std::string text() const;

    std::uint8_t char_at(int column, int row) const;
    std::uint8_t attr_at(int column, int row) const;

    // Fills the screen with a recognisable pattern, to check what is restored.
    void fill_pattern();

    int present_count = 0;
    int child_runs = 0;
    int repaint_requests = 0;

protected:
    // A script's size change is taken only once everything before it was
    // read, so no mouse event queued here is ever from before one: the
    // console keeps them when the screen takes up a new size.
    void drop_queued_mouse_events() override {}
    // For a test console that acts as the terminal does.
    void drop_scripted_mouse_events();

private:
    struct Input {
        InputEvent event;
        int columns = 0, rows = 0;   // a resize, when columns is not 0
    };
    // Resizes at the front of the script take effect.
    void take_resizes();

    std::deque<Input> input_;
};

}  // namespace platform
