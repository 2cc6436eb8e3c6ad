// Keys from the console's byte stream as KeyCode values.
#include "screen/keyboard.h"

#include "platform/terminal/console.h"

namespace screen {

// The console blocks until a byte is there (and puts the screen on the
// terminal before it waits), so there is no polling loop here.
std::uint8_t read_raw_key() { return platform::console().read_key_byte(); }

KeyCode read_key() {
    const std::uint8_t first = read_raw_key();
    if (first != 0) return first;
    return static_cast<KeyCode>(-read_raw_key());  // an extended key: minus its scan code
}

KeyCode read_key_or_resize() {
    if (!platform::console().wait_for_key_or_resize()) return key::resize;
    return read_key();
}

}  // namespace screen
