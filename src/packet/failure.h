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

// What kind of failure it is, for a caller that acts on it otherwise than by
// showing the message (a script told apart by the exit status).
enum class FailureKind : std::uint8_t {
    general,
    packet_changed,   // another program changed the packet while it was open: nothing was replaced
    read_error,       // the packet could not be read; the message names it and the reason
    not_a_packet,     // the file is something else (a zip archive); the message names it and the fix
    copy_kept,        // the packet was not replaced; its new content is kept in NETLOUPE.TMP
    trash_unwritable, // the trash could not be written or named: nothing was replaced
};

struct Failure : std::exception {
    explicit Failure(std::string text = {}, std::int16_t exit_status = 255, FailureKind failure_kind = FailureKind::general)
        : message(std::move(text)), status(exit_status), kind(failure_kind) {}
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
    std::int16_t status = 255;
    FailureKind kind = FailureKind::general;
};

[[noreturn]] inline void fail(std::string message, std::int16_t status = 255,
                              FailureKind kind = FailureKind::general) {
    throw Failure{std::move(message), status, kind};
}

}  // namespace packet
