#include "viewer/extract.h"

#include <cerrno>
#include <cstring>

#include "packet/message_text.h"
#include "platform/files/file_writes.h"
#include "platform/system/ascii_case.h"
#include "platform/terminal/console.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/screen_writer.h"

namespace viewer {

namespace {

constexpr std::int16_t kBoxWidth = 70;
constexpr std::int16_t kBoxHeight = 4;
constexpr std::uint8_t kBoxAttribute = 0x5F;   // bright white on magenta
constexpr std::uint16_t kNameLength = 68;
// The columns between the left and right border: 70 - 2 = 68. tell pads to this width, so a wider
// value would run over the border.
constexpr int kInnerWidth = kBoxWidth - 2;

// A text on the box's first inner row, over what stood there, until a key
// (the system's reason goes to the status line, through ExtractOutcome).
void tell(std::int16_t column, std::int16_t row, const char* text) {
    screen::set_cursor(static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 1));
    screen::screen_printf("%-*s", kInnerWidth, text);
    screen::wait_for_key_or_click();
}

enum class Answer { append, overwrite, quit };

// Waits until A, O or Q is typed, in either case; other keys are read and dropped. The cursor is
// visible only while the question is open.
Answer ask_about_existing(std::int16_t column, std::int16_t row) {
    screen::set_cursor(static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 1));
    screen::screen_puts("File exists.  (A)ppend, (O)verwrite, or (Q)uit? ");
    platform::console().set_cursor_shape(platform::CursorShape::normal);
    Answer answer = Answer::quit;
    for (bool answered = false; !answered;) {
        const screen::KeyCode key = screen::read_key();
        answered = true;
        // Key codes of 0 or below become 0 before the case folding, match no letter and so lead to
        // another read.
        switch (key > 0 ? platform::ascii_upper(static_cast<int>(key)) : 0) {
            case 'A': answer = Answer::append; break;
            case 'O': answer = Answer::overwrite; break;
            case 'Q': answer = Answer::quit; break;
            default: answered = false; break;
        }
    }
    platform::console().set_cursor_shape(platform::CursorShape::hidden);
    return answer;
}

// The status line's text for a failure, the reason in brackets.
std::string failure_text(const char* what, int error) {
    return std::string(what) + " (" + std::strerror(error) + ")";
}

// Writes the file the user named; the box at (column, row) is open.
ExtractOutcome write_extract(const std::string& name, const std::string& bytes, std::int16_t column,
                             std::int16_t row) {
    using platform::WriteOutcome;
    WriteOutcome outcome;
    if (!platform::opens_for_update(name)) {
        const int update_error = errno;
        // Also a file that exists but may not be written: creating it fails
        // rather than emptying it.
        outcome = platform::write_new_file(name, bytes);
        if (outcome == WriteOutcome::cannot_open) {
            // A name that exists failed the first open already, and that
            // failure (a directory, no permission) is the one that tells why.
            const int error = errno == EEXIST ? update_error : errno;
            tell(column, row, "Can't create file.  Press a key.");
            return {false, failure_text("Can't create file", error)};
        }
    } else {
        switch (ask_about_existing(column, row)) {
            case Answer::append: outcome = platform::append_to_file(name, bytes); break;
            case Answer::overwrite: outcome = platform::overwrite_file(name, bytes); break;
            case Answer::quit: return {};
        }
    }
    if (outcome != WriteOutcome::written) {
        const int error = errno;
        tell(column, row, "Can't write file.  Press a key.");
        return {false, failure_text("Can't write file", error)};
    }
    return {true, {}};
}

}  // namespace

std::string extract_file_bytes(const packet::MessageHeader& header, const packet::AddressBlock& address,
                               std::span<const std::uint8_t> text, const packet::NetworkTable& networks) {
    std::string bytes;
    for (const std::string& line : packet::extract_header_lines(header, address, networks)) bytes += line + "\r\n";
    bytes.append(text.begin(), text.end());
    return bytes;
}

ExtractOutcome extract_message(const packet::MessageHeader& header, const packet::AddressBlock& address,
                               std::span<const std::uint8_t> text, const packet::NetworkTable& networks) {
    return extract_to_file(extract_file_bytes(header, address, text, networks));
}

ExtractOutcome extract_to_file(const std::string& bytes) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, kBoxWidth, kBoxHeight, kBoxAttribute, &region, "");
    screen::screen_puts("Enter filename:\r\n");
    char name[kNameLength + 1] = "";
    screen::edit_line(-1, -1, kNameLength, name, 1);
    screen::writer.attribute = kBoxAttribute;

    ExtractOutcome outcome;
    if (name[0] != '\0') outcome = write_extract(name, bytes, column, row);

    screen::restorescreen(region);
    screen::writer.attribute = screen::kNormalAttribute;
    return outcome;
}

}  // namespace viewer
