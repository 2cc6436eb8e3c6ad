// The key decoder over any bytes a terminal could send: it always ends with
// nothing pending once the timeout has passed, it gives a well-formed PC key
// stream (a zero byte is always followed by its scan code, never by a mouse
// event), every mouse event is in the one queue among the keys, and bytes that
// arrive in pieces decode as when they arrive at once, mouse events and all.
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

// Everything the decoder has produced, keys and mouse events in their order.
std::vector<platform::InputEvent> drain(platform::KeyDecoder& decoder) {
    std::vector<platform::InputEvent> out;
    while (decoder.has_events()) {
        out.push_back(decoder.pop_event());
        if (out.back().mouse) FUZZ_CHECK(out.back().mouse->column >= 0 && out.back().mouse->row >= 0);
    }
    return out;
}

void check_key_stream(const std::vector<platform::InputEvent>& events) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].mouse) {
            FUZZ_CHECK(events[i].byte == 0);
            continue;
        }
        if (events[i].byte != 0) continue;
        FUZZ_CHECK(++i < events.size());
        FUZZ_CHECK(!events[i].mouse);
    }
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
    std::vector<platform::InputEvent> timed_events;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        now += pauses[k];
        timed.expire(now);
        timed.feed(chunks[k], now);
        const int wait = timed.ms_until_expiry(now);
        FUZZ_CHECK(wait >= -1 && wait <= platform::KeyDecoder::kEscapeTimeoutMs);
        const std::vector<platform::InputEvent> got = drain(timed);
        timed_events.insert(timed_events.end(), got.begin(), got.end());
    }
    now += platform::KeyDecoder::kEscapeTimeoutMs;
    timed.expire(now);
    FUZZ_CHECK(timed.ms_until_expiry(now) == -1);
    const std::vector<platform::InputEvent> rest = drain(timed);
    timed_events.insert(timed_events.end(), rest.begin(), rest.end());
    check_key_stream(timed_events);

    if (has_runaway_sequence(all)) return 0;
    // The same bytes in the same pieces without pauses, and all at once.
    platform::KeyDecoder pieces, whole;
    teach(pieces);
    teach(whole);
    for (std::string_view chunk : chunks) pieces.feed(chunk, 0);
    pieces.expire(platform::KeyDecoder::kEscapeTimeoutMs);
    whole.feed(all, 0);
    whole.expire(platform::KeyDecoder::kEscapeTimeoutMs);
    const std::vector<platform::InputEvent> piece_events = drain(pieces);
    FUZZ_CHECK(piece_events == drain(whole));
    check_key_stream(piece_events);
    return 0;
}
