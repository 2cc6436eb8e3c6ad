// Turns the bytes a terminal sends for keys into the PC keyboard's byte
// stream: an ordinary key is its character code (code page 437), an extended
// key a zero byte followed by its scan code.
//
// The decoder knows the sequences that xterm, VTE, rxvt, tmux, screen and the
// Linux console send, and takes more from terminfo. Time is passed in, so a
// lone Esc (no byte follows within kEscapeTimeoutMs) can be told from the
// start of a sequence without the decoder ever reading a clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class KeyDecoder {
public:
    static constexpr int kEscapeTimeoutMs = 50;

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

    bool has_bytes() const { return !out_.empty(); }
    std::uint8_t peek_byte() const { return out_.front(); }
    std::uint8_t pop_byte();

private:
    enum class Match { complete, incomplete };

    void decode(bool timed_out);
    Match decode_escape(bool timed_out);
    Match decode_control_sequence(bool timed_out);
    Match decode_utf8(bool timed_out);
    void decode_control_or_ascii(std::uint8_t byte);
    bool match_literal(bool& incomplete);
    void emit_scan(std::uint8_t scan) { out_.push_back(0); out_.push_back(scan); }
    void drop(std::size_t n) { pending_.erase(0, n); }

    struct Literal {
        std::string sequence;
        std::string key_bytes;
    };
    std::vector<Literal> literals_;
    std::string pending_;          // bytes received but not yet decoded
    std::int64_t last_byte_ms_ = 0;
    std::deque<std::uint8_t> out_;
};

}  // namespace platform
