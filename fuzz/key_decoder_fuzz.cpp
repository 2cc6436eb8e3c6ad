// The key decoder over any bytes a terminal could send: it always ends with
// nothing pending once the timeout has passed, it gives a well-formed PC key
// stream (a zero byte is always followed by a scan code, and every mouse scan
// code has its event), and bytes that arrive in pieces decode as when they
// arrive at once, mouse events and all.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/terminal/key_decoder.h"

namespace {

// Some of the literal sequences terminfo teaches (xterm's F1, the Linux
// console's Home), so that literal matching takes part.
void teach(platform::KeyDecoder& decoder) {
    decoder.add_sequence("\x1bOP", std::string("\0;", 2));
    decoder.add_sequence("\x1b[1~", std::string("\0G", 2));
    decoder.add_sequence("\x1b[[A", std::string("\0;", 2));
}

// The bytes out, with the events of the mouse scan codes among them checked
// off and kept.
std::vector<std::uint8_t> drain(platform::KeyDecoder& decoder, std::vector<platform::MouseEvent>& events) {
    std::vector<std::uint8_t> out;
    while (decoder.has_bytes()) {
        out.push_back(decoder.pop_byte());
        if (out.back() != 0) continue;
        FUZZ_CHECK(decoder.has_bytes());
        out.push_back(decoder.pop_byte());
        if (out.back() != platform::kMouseScanCode) continue;
        platform::MouseEvent event;
        FUZZ_CHECK(decoder.take_mouse_event(event));
        FUZZ_CHECK(event.column >= 0 && event.row >= 0);
        events.push_back(event);
    }
    FUZZ_CHECK(decoder.mouse_events_queued() == 0);
    return out;
}

void check_key_stream(const std::vector<std::uint8_t>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == 0) FUZZ_CHECK(++i < keys.size());
}

// A run of sequence bytes longer than the decoder waits for is cut off at
// different places depending on how it arrives; such inputs are left out of
// the comparison.
bool has_runaway_sequence(std::string_view bytes) {
    std::size_t run = 0;
    for (unsigned char c : bytes) {
        run = (c >= 0x20 && c <= 0x3F) ? run + 1 : 0;
        if (run >= 30) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input is chunks: one control byte (low 4 bits: length - 1; high 4
    // bits: the pause before it in steps of 7 ms), then the chunk's bytes.
    std::vector<std::string_view> chunks;
    std::vector<int> pauses;
    std::string all;
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t control = data[i++];
        const std::size_t length = std::min<std::size_t>((control & 15) + 1, size - i);
        chunks.emplace_back(reinterpret_cast<const char*>(data + i), length);
        pauses.push_back((control >> 4) * 7);
        all.append(chunks.back());
        i += length;
    }

    // As it came, with pauses: some of them longer than the Esc timeout.
    platform::KeyDecoder timed;
    teach(timed);
    std::int64_t now = 1000;
    std::vector<std::uint8_t> timed_keys;
    std::vector<platform::MouseEvent> timed_events;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        now += pauses[k];
        timed.expire(now);
        timed.feed(chunks[k], now);
        const int wait = timed.ms_until_expiry(now);
        FUZZ_CHECK(wait >= -1 && wait <= platform::KeyDecoder::kEscapeTimeoutMs);
        const std::vector<std::uint8_t> got = drain(timed, timed_events);
        timed_keys.insert(timed_keys.end(), got.begin(), got.end());
    }
    now += platform::KeyDecoder::kEscapeTimeoutMs;
    timed.expire(now);
    FUZZ_CHECK(timed.ms_until_expiry(now) == -1);
    const std::vector<std::uint8_t> rest = drain(timed, timed_events);
    timed_keys.insert(timed_keys.end(), rest.begin(), rest.end());
    check_key_stream(timed_keys);

    if (has_runaway_sequence(all)) return 0;
    // The same bytes in the same pieces without pauses, and all at once.
    platform::KeyDecoder pieces, whole;
    teach(pieces);
    teach(whole);
    for (std::string_view chunk : chunks) pieces.feed(chunk, 0);
    pieces.expire(platform::KeyDecoder::kEscapeTimeoutMs);
    whole.feed(all, 0);
    whole.expire(platform::KeyDecoder::kEscapeTimeoutMs);
    std::vector<platform::MouseEvent> piece_events, whole_events;
    const std::vector<std::uint8_t> piece_keys = drain(pieces, piece_events);
    FUZZ_CHECK(piece_keys == drain(whole, whole_events));
    FUZZ_CHECK(piece_events == whole_events);
    check_key_stream(piece_keys);
    return 0;
}
