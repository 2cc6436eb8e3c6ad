// One packet's session: open, scan, view, ask, save, put back into its archive.
#include "app/packet_session.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>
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
#include "trash/open_trash.h"
#include "trash/save_to_trash.h"

namespace app {

namespace {

constexpr std::uint8_t kQuestionBoxAttribute = 0x1F;   // bright white on blue
constexpr std::uint8_t kErrorBoxAttribute = 0x4F;      // bright white on red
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

// Why a save could not write the trash, in a red box of as many lines as the
// text needs at the screen's width, closed by a key.
void show_trash_failure(const packet::Failure& failure) {
    const std::string text = failure.message + "; nothing was saved. " + trash::kTrashOffHint + ".";
    const std::size_t room = static_cast<std::size_t>(std::max<int>(screen::writer.max_column() + 1 - 4, 20));
    const std::size_t width = std::min<std::size_t>(room, 60);
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        while (word.size() > width) {   // a long path is cut where it must be
            if (!line.empty()) lines.push_back(std::move(line));
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
            line.clear();
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::move(line)), line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    lines.push_back("Press a key.");
    std::string shown;
    for (const std::string& one : lines) shown += (shown.empty() ? "" : "\r\n") + one;

    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, static_cast<std::int16_t>(width + 3), static_cast<std::int16_t>(lines.size() + 2),
                     kErrorBoxAttribute, &region, "");
    screen::screen_puts(shown.c_str());
    screen::wait_for_key_or_click();
    screen::restorescreen(region);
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
    const auto on_clear_screen = [](const std::string& program, const std::vector<std::string>& args,
                                    std::string* reason) {
        screen::writer.attribute = screen::kNormalAttribute;
        screen::screen_putch(kFormFeed);
        return archive::spawn_program(program, args, reason);
    };
    archive::return_to_archive(*packet.zip, packet.path, packet.changed, saved, on_clear_screen);
}

// Where the session's packet is, for the trash's rows.
trash::PacketPlace place_of(const packet::OpenPacket& packet, const SessionTrash& trash) {
    trash::PacketPlace place;
    place.packet = platform::absolute_path(packet.path);
    place.shown = packet.path;
    if (packet.zip) {
        place.archive = platform::absolute_path(packet.zip->archive_path);
        place.entry = packet.path;
        place.entry_index = packet.zip->entry_index;
        place.shown = packet.zip->archive_path + ":" + packet.path;
    }
    place.network = trash.network;
    return place;
}

}  // namespace

std::optional<packet::Failure> run_packet_session(const std::string& path,
                                                  const std::optional<packet::ZipOrigin>& zip,
                                                  const PacketViewer& viewer) {
    SessionTrash trash;
    return run_packet_session(path, zip, viewer, trash);
}

std::optional<packet::Failure> run_packet_session(const std::string& path,
                                                  const std::optional<packet::ZipOrigin>& zip,
                                                  const PacketViewer& viewer, SessionTrash& trash) {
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
    std::unique_ptr<trash::TrashStore> store;
    std::optional<trash::SaveToTrash> saving;
    while (!saved && packet.changed && ask_to_save()) {
        try {
            store = trash::open_trash(trash.wanted);
            saving.emplace(store.get(), place_of(packet, trash), "viewer");
            {
                ProgressBox progress = save_progress_box();
                packet::save_packet(packet, progress, saving->before_replace(packet));
            }
            saved = true;
        } catch (const packet::Failure& failure) {
            if (saving) saving->not_replaced();
            saving.reset();
            if (failure.kind != packet::FailureKind::trash_unwritable) throw;
            // Nothing was replaced: back to the messages as they were marked.
            show_trash_failure(failure);
            viewer(packet);
        }
    }
    packet.file.close();
    packet.index = packet::MessageIndex{};

    if (packet.zip) {
        try {
            return_to_archive(packet, saved);
        } catch (const packet::Failure&) {
            if (saving) saving->not_replaced();
            throw;
        }
    }
    if (saving) {
        saving->replaced();
        trash.trashed += saving->trashed();
    }
    return std::nullopt;
}

}  // namespace app
