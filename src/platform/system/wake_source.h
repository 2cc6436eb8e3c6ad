// Something besides the keyboard that a wait for a key also ends for: a
// descriptor that becomes readable (a watch of a folder), a moment of the
// monotonic clock (the next look at a folder that cannot be watched), or both.
// platform/files/ gives it and platform/terminal/ waits on it; neither knows
// the other.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

struct WakeSource {
    int descriptor = -1;       // -1: none
    std::int64_t at_ms = -1;   // of monotonic_ms(); -1: none

    bool empty() const { return descriptor < 0 && at_ms < 0; }
    // Milliseconds a wait may last at `now_ms` before the moment comes (0
    // when it has come), -1 for no limit.
    int ms_left(std::int64_t now_ms) const {
        if (at_ms < 0) return -1;
        return static_cast<int>(std::clamp<std::int64_t>(at_ms - now_ms, 0, 1 << 30));
    }
};

// The shorter of two poll() timeouts, -1 standing for no limit.
inline int shorter_timeout(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

}  // namespace platform
