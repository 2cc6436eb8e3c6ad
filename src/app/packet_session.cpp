// One packet's session: open, scan, view, ask, save, put back into its archive.
#include "app/packet_session.h"

#include <cerrno>
#include <cstring>

#include "app/progress_boxes.h"
#include "archive/archivers.h"
#include "archive/packet_or_archive.h"
#include "archive/zipped_packet.h"
#include "packet/failure.h"
#include "packet/packet_save.h"
#include "packet/packet_scan.h"
#include "platform/files/files.h"
#include "platform/system/ascii_case.h"
#include "platform/terminal/console.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"

namespace app {

namespace {

constexpr std::uint8_t kQuestionBoxAttribute = 0x1F;   // bright white on blue
constexpr std::uint8_t kFormFeed = 12;

// "Save changes [Y/n]?": true for Y or Enter, false for N; other keys are ignored.
bool ask_to_save() {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, 22, 3, kQuestionBoxAttribute, &region, "");
    platform::console().set_cursor_shape(platform::CursorShape::normal);
    screen::screen_printf("Save changes [Y/n]?");
    screen::KeyCode key;
    do {
        key = static_cast<screen::KeyCode>(platform::ascii_upper(static_cast<int>(screen::read_key())));
    } while (key != 'Y' && key != 'N' && key != screen::key::enter);
    platform::console().set_cursor_shape(platform::CursorShape::hidden);
    screen::restorescreen(region);
    return key != 'N';
}

// Opens the packet at `path` and scans it; a packet without a message is a
// failure too, and so is a zip archive named as a packet.
void open_and_scan(packet::OpenPacket& packet, const std::string& path) {
    if (!packet.file.open(path, platform::File::Mode::read)) packet::fail("Can't access " + path);
    const std::optional<platform::FileStamp> opened = packet.file.stamp();
    if (!opened) packet::fail("Can't access " + path);
    archive::refuse_zip_archive(packet.file, path);
    if (opened->size == 0) packet::fail("No messages in packet");

    packet.path = path;
    packet.name = platform::ascii_upper(path);
    packet.opened = *opened;
    packet.length = opened->size;
    ProgressBox progress = scan_progress_box();
    packet::scan_packet(packet, progress);
    // 1 to 61 bytes hold no complete record: nothing to show either.
    if (packet.message_count() == 0) packet::fail("No messages in packet");
}

// Puts the unpacked packet back into its archive when messages were marked
// (on a cleared screen), then removes the unpacked copy.
void return_to_archive(const packet::OpenPacket& packet, bool saved) {
    const auto on_clear_screen = [](const std::string& program, const std::vector<std::string>& args) {
        screen::writer.attribute = screen::kNormalAttribute;
        screen::screen_putch(kFormFeed);
        return archive::spawn_program(program, args);
    };
    archive::return_to_archive(*packet.zip, packet.path, packet.changed, saved, on_clear_screen);
}

}  // namespace

std::optional<packet::Failure> run_packet_session(const std::string& path,
                                                  const std::optional<packet::ZipOrigin>& zip,
                                                  const PacketViewer& viewer) {
    packet::OpenPacket packet;
    packet.zip = zip;
    try {
        open_and_scan(packet, path);
    } catch (const packet::Failure& failure) {
        // Nothing was changed; an unpacked copy is ours and goes.
        packet.file.close();
        if (zip) platform::remove_file(path);
        return failure;
    }

    viewer(packet);

    bool saved = false;
    if (packet.changed && ask_to_save()) {
        ProgressBox progress = save_progress_box();
        packet::save_packet(packet, progress);
        saved = true;
    }
    packet.file.close();
    packet.index = packet::MessageIndex{};

    if (packet.zip) return_to_archive(packet, saved);
    return std::nullopt;
}

}  // namespace app
