#include "viewer/extract.h"

#include <cerrno>
#include <cstring>

#include "packet/message_text.h"
#include "platform/system/ascii_case.h"
#include "platform/terminal/console.h"
#include "platform/files/file_writes.h"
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
constexpr int kInnerWidth = kBoxWidth - 2;

// A text on the box's first inner row, over what stood there, and on the
// second, after the file's name, the system's reason; until a key.
void tell(std::int16_t column, std::int16_t row, const char* text, const std::string& name, int error) {
    screen::set_cursor(static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 1));
    screen::screen_printf("%-*s", kInnerWidth, text);
    const std::string reason = name + ": " + std::strerror(error);
    screen::set_cursor(static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 2));
    screen::screen_printf("%-*.*s", kInnerWidth, kInnerWidth, reason.c_str());
    screen::read_key();
}

enum class Answer { append, overwrite, quit };

Answer ask_about_existing(std::int16_t column, std::int16_t row) {
    screen::set_cursor(static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 1));
    screen::screen_puts("File exists.  (A)ppend, (O)verwrite, or (Q)uit? ");
    platform::console().set_cursor_shape(platform::CursorShape::normal);
    Answer answer = Answer::quit;
    for (bool answered = false; !answered;) {
        const screen::KeyCode key = screen::read_key();
        answered = true;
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

// Writes the file the user named; the box at (column, row) is open.
bool write_extract(const std::string& name, const std::string& bytes, std::int16_t column, std::int16_t row) {
    using platform::WriteOutcome;
    WriteOutcome outcome;
    if (!platform::opens_for_update(name)) {
        // Also a file that exists but may not be written: creating it fails
        // rather than emptying it, and why it could not be opened is the reason.
        const int open_error = errno;
        outcome = platform::write_new_file(name, bytes);
        if (outcome == WriteOutcome::cannot_open) {
            tell(column, row, "Can't create file.  Press a key.", name, errno == EEXIST ? open_error : errno);
            return false;
        }
    } else {
        switch (ask_about_existing(column, row)) {
            case Answer::append: outcome = platform::append_to_file(name, bytes); break;
            case Answer::overwrite: outcome = platform::overwrite_file(name, bytes); break;
            case Answer::quit: return false;
        }
    }
    if (outcome != WriteOutcome::written) {
        tell(column, row, "Can't write file.  Press a key.", name, errno);
        return false;
    }
    return true;
}

}  // namespace

std::string extract_file_bytes(const packet::MessageHeader& header, const packet::AddressBlock& address,
                               std::span<const std::uint8_t> text, const packet::NetworkTable& networks) {
    std::string bytes;
    for (const std::string& line : packet::extract_header_lines(header, address, networks)) bytes += line + "\r\n";
    bytes.append(text.begin(), text.end());
    return bytes;
}

bool extract_message(const packet::MessageHeader& header, const packet::AddressBlock& address,
                     std::span<const std::uint8_t> text, const packet::NetworkTable& networks) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, kBoxWidth, kBoxHeight, kBoxAttribute, &region, "");
    screen::screen_puts("Enter filename:\r\n");
    char name[kNameLength + 1] = "";
    screen::edit_line(-1, -1, kNameLength, name, 1);
    screen::writer.attribute = kBoxAttribute;

    const bool written =
        name[0] != '\0' && write_extract(name, extract_file_bytes(header, address, text, networks), column, row);

    screen::restorescreen(region);
    screen::writer.attribute = screen::kNormalAttribute;
    return written;
}

}  // namespace viewer
