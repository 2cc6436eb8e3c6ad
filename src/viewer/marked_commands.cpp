/*
 * Deletes or extracts all the marked messages in one go. Both commands walk marked_messages(), so
 * they work in packet order, and the marks must belong to this packet because their indexes go
 * into packet.index unchecked. Deletion asks first, then flags the index entries and empties the
 * marks. An extract leaves the marks alone and gathers all its bytes before extract_to_file gets
 * them.
 */
#include "viewer/marked_commands.h"

#include <string>
#include <vector>

#include "packet/message_record.h"
#include "platform/system/ascii_case.h"
#include "platform/terminal/console.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"

namespace viewer {

namespace {

constexpr std::uint8_t kQuestionAttribute = 0x1F;   // bright white on blue, as the save question

// Y: true; N, Esc, Enter: false; any other key is not an answer.
bool ask_yes(const std::string& question) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    // With 12 marks the question has 36 characters and the box 39 columns: the frame's two and one
    // for the cursor after the text.
    screen::open_box(column, row, static_cast<std::int16_t>(question.size() + 3), 3, kQuestionAttribute, &region, "");
    platform::console().set_cursor_shape(platform::CursorShape::normal);
    screen::screen_printf("%s", question.c_str());
    bool yes = false;
    for (;;) {
        const screen::KeyCode key = screen::read_key();
        // Codes of zero or below become 0, which equals no letter; Esc and Enter are compared by
        // their raw code.
        const int upper = key > 0 ? platform::ascii_upper(static_cast<int>(key)) : 0;
        if (upper == 'Y') yes = true;
        if (upper == 'Y' || upper == 'N' || key == screen::key::esc || key == screen::key::enter) break;
    }
    platform::console().set_cursor_shape(platform::CursorShape::hidden);
    screen::restorescreen(region);
    screen::writer.attribute = screen::kNormalAttribute;
    return yes;
}

}  // namespace

bool delete_marked(packet::OpenPacket& packet, MessageMarks& marks) {
    if (!ask_yes("Delete the " + std::to_string(marks.count()) + " marked messages? [y/N]")) return false;
    for (const std::uint32_t message : marks.marked_messages()) packet.index[message].deleted = 1;
    packet.changed = true;
    marks.clear();
    return true;
}

std::string marked_extract_bytes(packet::OpenPacket& packet, const MessageMarks& marks,
                                 const packet::NetworkTable& networks) {
    std::string bytes;
    packet::MessageHeader header;
    packet::AddressBlock address;
    std::vector<std::uint8_t> text;
    for (const std::uint32_t message : marks.marked_messages()) {
        const packet::IndexEntry& entry = packet.index[message];
        // A record that can no longer be read (the file changed since the
        // scan) is written empty, as the viewer would show it.
        if (!packet.file.seek(entry.record_start) || packet::read_message_record(packet.file, header, address) != 1) {
            // Both are reused from message to message, so without the reset the previous message's
            // header would be written again.
            header = {};
            address = {};
        }
        text.resize(header.text_length);
        // Cut to the bytes really read: with a text_length of 500 and 320 bytes delivered, 320
        // remain.
        text.resize(packet.file.read_at(entry.text_start, text.data(), text.size()));
        bytes += extract_file_bytes(header, address, text, networks);
    }
    return bytes;
}

ExtractOutcome extract_marked(packet::OpenPacket& packet, const MessageMarks& marks,
                              const packet::NetworkTable& networks) {
    return extract_to_file(marked_extract_bytes(packet, marks, networks));
}

}  // namespace viewer
