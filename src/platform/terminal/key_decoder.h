// Turns the bytes a terminal sends for keys into the PC keyboard's byte
// stream: an ordinary key is its character code (code page 437), an extended
// key a zero byte followed by its scan code. Its output is one queue of input
// events, each a byte of that stream or a mouse event.
//
// The decoder knows the sequences that xterm, VTE, rxvt, tmux, screen and the
// Linux console send, and takes more from terminfo. Time is passed in, so a
// lone Esc (no byte follows within kEscapeTimeoutMs) can be told from the
// start of a sequence without the decoder ever reading a clock.
//
// Mouse reports (xterm's SGR form ESC [ < b ; x ; y M/m, and the older
// ESC [ M b x y) become mouse events in the same queue, between the keys
// typed before and after them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/input_event.h"

namespace platform {

class KeyDecoder {
public:
    static constexpr int kEscapeTimeoutMs = 50;
    // A control sequence longer than this is no key and no report: it is
    // swallowed whole, however it arrives.
    static constexpr std::size_t kLongestSequence = 32;

    // Teaches the decoder one more literal sequence (for example a terminfo key
    // string). `key_bytes` is what it stands for in the PC keyboard's form.
    // Only sequences that start with Esc are taken: anything else would hide an
    // ordinary key.
    void add_sequence(std::string_view sequence, std::string_view key_bytes);

    // Bytes from the terminal, received at `now_ms`.
    void feed(std::string_view bytes, std::int64_t now_ms);

    // Settles what is still undecided once the timeout has passed since the
    // last byte: a lone Esc becomes Esc, an unfinished sequence is dropped.
    void expire(std::int64_t now_ms);

    // Milliseconds until `expire` would settle something; -1 when nothing waits.
    int ms_until_expiry(std::int64_t now_ms) const;

    // The decoded input, oldest first.
    bool has_events() const { return !out_.empty(); }
    const InputEvent& next_event() const { return out_.front(); }
    InputEvent pop_event();

    // Takes the mouse events out of the queue; the keys stay in their order.
    void drop_mouse_events();

private:
    enum class Match { complete, incomplete };
    // Where the rest of a sequence too long to decode is being skipped.
    enum class Skip { none, parameters, intermediates };

    void decode(bool timed_out);
    Match decode_escape(bool timed_out);
    Match decode_control_sequence(bool timed_out);
    Match decode_utf8(bool timed_out);
    Match decode_x10_mouse(bool timed_out);
    void skip_runaway();
    void decode_control_or_ascii(std::uint8_t byte);
    bool match_literal(bool& incomplete);
    void emit_byte(std::uint8_t byte) { out_.push_back(InputEvent::key_byte(byte)); }
    void emit_scan(std::uint8_t scan) {
        emit_byte(0);
        emit_byte(scan);
    }
    void emit_mouse(const MouseEvent& event) { out_.push_back(InputEvent::mouse_event(event)); }
    void drop(std::size_t n) { pending_.erase(0, n); }

    struct Literal {
        std::string sequence;
        std::string key_bytes;
    };
    std::vector<Literal> literals_;
    std::string pending_;          // bytes received but not yet decoded
    std::int64_t last_byte_ms_ = 0;
    std::deque<InputEvent> out_;
    Skip skip_ = Skip::none;
};

}  // namespace platform
