// The life of one open packet: open, scan, view, ask, save, re-zip.
#include "packet/packet_processing.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "packet/message_index.h"
#include "platform/console.h"
#include "platform/file_metadata.h"
#include "platform/files.h"
#include "runner/spawner.h"
#include "screen/boxes.h"
#include "screen/fatal_error.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"
#include "viewer/viewer.h"

namespace packet {

std::string packet_name;
std::int16_t changes_made = 0;
std::int16_t from_zip = 0;
std::string zip_path;
std::function<void(platform::File&)> view_hook = viewer::view_messages;

namespace {

constexpr std::uint8_t kQuestionBoxAttribute = 0x1F;   // bright white on blue
constexpr std::uint8_t kFormFeed = 12;

[[noreturn]] void fail(const char* format, const std::string& path) {
    screen::fatal_error(screen::format_message(format, path.c_str()), 255);
}

std::string upper_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "Save changes [Y/n]?": true for Y or Enter, false for N; other keys are ignored.
bool ask_to_save() {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    char no_title[] = "";
    screen::open_box(column, row, 22, 3, kQuestionBoxAttribute, &region, no_title);
    platform::console().set_cursor_shape(platform::CursorShape::normal);
    screen::screen_printf("Save changes [Y/n]?");
    screen::KeyCode key;
    do {
        key = screen::read_key();
        if (key >= 'a' && key <= 'z') key = static_cast<screen::KeyCode>(key - 'a' + 'A');
    } while (key != 'Y' && key != 'N' && key != screen::key::enter);
    platform::console().set_cursor_shape(platform::CursorShape::hidden);
    screen::restorescreen(region);
    return key != 'N';
}

// Writes the new packet and puts it in the old one's place in one rename.
// Nothing is replaced when another program changed the packet since it was
// opened, or when the packet may not be replaced (read-only, or a directory
// the user may not write); in the second case the full copy stays in
// NETLOUPE.TMP.
void save_changes(platform::File& packet, const std::string& path, const platform::FileStamp& opened) {
    write_packet_copy(packet);
    // A packet opened through a symbolic link is saved into the file it points to.
    const std::string packet_path = platform::link_target_path(packet.path());
    packet.close();

    const auto now = platform::file_stamp(packet_path);
    if (!now || !now->same_content_as(opened)) {
        // The copy may mix old and new content: it is no packet to keep.
        platform::remove_file(kPacketCopyName);
        fail("Packet %s was changed by another program, changes aborted.", path);
    }
    if (!platform::can_replace(packet_path)) fail("Can't delete %s, changes aborted.", path);
    // The new packet keeps the old one's permissions, as a rewrite in place would.
    platform::copy_permissions(packet_path, kPacketCopyName);
    if (!platform::replace_file(kPacketCopyName, packet_path)) {
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == EBUSY)
            fail("Can't delete %s, changes aborted.", path);
        // Any other reason (a full disk on the packet's side) is named; the
        // packet and the full copy in NETLOUPE.TMP are both left as they are.
        screen::fatal_error(screen::format_message("Can't replace %s (%s), changes kept in NETLOUPE.TMP.",
                                                   path.c_str(), std::strerror(errno)),
                            255);
    }
}

// Puts the unpacked packet back into its archive when messages were marked,
// then removes the unpacked copy.
void return_to_archive(const std::string& path, bool saved) {
    if (changes_made) {
        screen::writer.attribute = 0x07;
        screen::screen_putch(kFormFeed);
        const int status = runner::spawn_program("PKZIP.EXE", {"-u", zip_path, path});
        if (status == -1) fail("Error running PKZIP (%s)", std::strerror(errno));
        // The unpacked copy is then the only one holding the saved changes.
        if (saved && status != 0)
            screen::fatal_error(screen::format_message("PKZIP could not update %s, changes kept in %s",
                                                       zip_path.c_str(), path.c_str()),
                                255);
    }
    platform::remove_file(path);
}

}  // namespace

void process_packet(const std::string& path) {
    platform::File packet;
    if (!packet.open(path, platform::File::Mode::read)) fail("Can't access %s", path);
    const std::optional<platform::FileStamp> opened = packet.stamp();
    if (!opened) fail("Can't access %s", path);
    if (opened->size == 0) screen::fatal_error("No messages in packet", 255);

    packet_name = upper_case(path);
    packet_length = opened->size;
    scan_packet(packet);
    // 1 to 61 bytes hold no complete record: nothing to show either.
    if (message_count == 0) screen::fatal_error("No messages in packet", 255);

    changes_made = 0;
    view_hook(packet);

    bool saved = false;
    if (changes_made && ask_to_save()) {
        save_changes(packet, path, *opened);
        saved = true;
    }
    packet.close();
    message_index = MessageIndex{};

    if (from_zip) return_to_archive(path, saved);
}

}  // namespace packet
