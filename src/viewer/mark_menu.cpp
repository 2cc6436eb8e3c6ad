/*
 * Changes the message marks through a menu, whose box is closed before the choice is carried out,
 * so that a second box or a search starts from the restored screen. The functions that change
 * marks return a text for the caller to report; an empty one stands for success and for a
 * cancelled step alike.
 */
#include "viewer/mark_menu.h"

#include <array>

#include "platform/terminal/console.h"
#include "screen/boxes.h"
#include "screen/line_editor.h"
#include "screen/screen_writer.h"
#include "viewer/find_command.h"
#include "viewer/menu_choose.h"
#include "viewer/status_line.h"
#include "viewer/text_find.h"

namespace viewer {

namespace {

// The values index kChoiceTexts and come back from the menu as the choice, so both lists must keep
// the same order. kChoices, the count, has to stay last.
enum Choice { kAll, kNone, kInvert, kNumbers, kMatches, kChoices };

constexpr std::array<const char*, kChoices> kChoiceTexts = {
    "All", "None", "Invert", "Numbers...", "Find matches...",
};

constexpr std::uint8_t kBoxAttribute = 0x3F;   // as the search's menu
constexpr std::uint8_t kMenuHighlight = 0x70;
// The height is the five choices, the prompt row and two borders: 8.
constexpr std::int16_t kMenuBoxWidth = 22, kMenuBoxHeight = kChoices + 3;
constexpr std::int16_t kMenuWidth = 20;
constexpr std::int16_t kListBoxWidth = 62, kListBoxHeight = 4;
constexpr std::uint16_t kListLength = 60;

std::string ask_message_list() {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, kListBoxWidth, kListBoxHeight, kBoxAttribute, &region, "");
    screen::screen_printf("Mark messages (such as 7-9 or 2,5,10-12):\r\n");
    char text[kListLength + 1] = {};
    const bool accepted = screen::edit_line_accepted(-1, -1, kListLength, text, 0);
    screen::restorescreen(region);
    screen::writer.attribute = screen::kNormalAttribute;
    // Esc and an empty field look the same to run_mark_menu, which then leaves the marks alone.
    return accepted ? std::string(text) : std::string();
}

std::string mark_matches(packet::OpenPacket& packet, ViewerContext& context, MessageMarks& marks) {
    text::TextPattern pattern;
    if (!ask_find_pattern(context.find, pattern)) return {};
    show_status(context, "Searching...");
    // Puts "Searching..." on the screen before the search starts, as it may take long.
    platform::console().present();
    const int columns = screen::writer.max_column() + 1;
    const MatchingMessages found = find_all_messages(packet, context.buffer, columns, context.display.control_lines, pattern, esc_waiting);
    switch (found.kind) {
        // The marks are touched only here, so a search that is stopped or fails leaves them as
        // they were, even if it had matches by then.
        case FindOutcome::Kind::found: marks.mark(found.messages); return {};
        case FindOutcome::Kind::not_found: return "Not found!";
        case FindOutcome::Kind::stopped: return "Find stopped.";
        case FindOutcome::Kind::failed: return "Find failed: " + found.failure;
    }
    return {};
}

}  // namespace

std::string mark_message_list(std::string_view list, MessageMarks& marks) {
    packet::MessageListFault fault = packet::MessageListFault::none;
    const auto ranges = packet::parse_message_list(list, fault);
    // A list that cannot be read is refused before the marks are touched.
    if (!ranges) return "Not message numbers such as 7-9 or 2,5,10-12";
    // The refusal names the highest number asked for: "2,60" in a packet of 50 gives "No message
    // 60 (the packet holds 50)".
    if (!marks.mark_ranges(*ranges))
        return "No message " + std::to_string(packet::highest_message(*ranges)) + " (the packet holds " +
               std::to_string(marks.size()) + ")";
    return {};
}

std::string run_mark_menu(packet::OpenPacket& packet, ViewerContext& context, MessageMarks& marks) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, kMenuBoxWidth, kMenuBoxHeight, kBoxAttribute, &region, "Mark");
    screen::screen_puts("Mark messages:");
    // The choices start at row + 2, under the prompt on the first inner row.
    const int chosen = menu_choose(kChoiceTexts, kChoices, static_cast<std::int16_t>(column + 1),
                                   static_cast<std::int16_t>(row + 2), kMenuWidth, kBoxAttribute, kMenuHighlight, 0);
    screen::restorescreen(region);
    screen::writer.attribute = screen::kNormalAttribute;
    switch (chosen) {
        case kAll: marks.mark_all(); break;
        case kNone: marks.clear(); break;
        case kInvert: marks.invert(); break;
        case kNumbers: {
            const std::string list = ask_message_list();
            if (!list.empty()) return mark_message_list(list, marks);
            break;
        }
        case kMatches: return mark_matches(packet, context, marks);
        // A result that is none of the choices changes no marks.
        default: break;
    }
    return {};
}

}  // namespace viewer
