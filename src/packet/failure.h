// A failure that the packet store or a loader of the host's files cannot go
// on from: the text the user is shown and the status the program ends with
// when the failure ends it. It is the one exception type thrown below the
// screen; the layer that runs the screen decides what it becomes: the fatal
// box (file mode, start-up), an error box and back to a list (a packet chosen
// in network mode), or one line on standard error (the command line).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace packet {

struct Failure : std::exception {
    explicit Failure(std::string text = {}, std::int16_t exit_status = 255)
        : message(std::move(text)), status(exit_status) {}
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
    std::int16_t status = 255;
};

[[noreturn]] inline void fail(std::string message, std::int16_t status = 255) {
    throw Failure{std::move(message), status};
}

}  // namespace packet
