// A small program that shows the text screen on a real terminal: nested boxes
// with titles, colour codes and ANSI sequences, the shade and other code page
// 437 glyphs, a list chooser, the line editor, and the key codes it receives.
// The end-to-end tests run it in a pseudo-terminal.
//
//   screen_demo           the demo; Esc leaves
//   screen_demo --usage   prints a usage text in line mode and ends with 255
//   screen_demo --fatal   ends at once through the fatal error report
//
// Keys: l list chooser, e line editor, c a child program (a shell that waits
// for a line), f fatal error, Esc leave; every key's code is shown on the
// status row.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "archive/archivers.h"
#include "platform/terminal/terminal_console.h"
#include "screen/boxes.h"
#include "screen/fatal_error.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/list_chooser.h"
#include "screen/screen_writer.h"

namespace {

using namespace screen;

constexpr std::int16_t kKeyRow = 21;
constexpr std::int16_t kResultRow = 22;
constexpr std::int16_t kHistoryRow = 23;

const char* const kFruits[] = {"Apple", "Banana", "Cherry", "Damson", "Elderberry", "Fig", "Grape",
                               "Hazelnut", "Ice plum", "Jujube", "Kiwi", "Lime"};
constexpr std::int16_t kFruitCount = sizeof kFruits / sizeof kFruits[0];

void draw_screen() {
    writer.attribute = 0x07;
    screen_printf_at(0, 0, "\x03" "UNETLOUPE screen demo \x03" "0- keys: l list, e edit, c child, f fatal, Esc leave");

    std::int16_t column = 2, row = 2;
    char outer_title[] = "Outer box";
    open_box(column, row, 56, 14, 0x1E, nullptr, outer_title);
    screen_printf("Yellow on blue inside the outer box.\r\n");
    screen_printf("\x03" "CColour code C\x03" "J and back to J.\r\n");
    screen_printf("\x1b[1;33;44mANSI: bright yellow on blue\x1b[0m and 7.\r\n");

    column = 8;
    row = 7;
    char inner_title[] = "Inner box";
    open_box(column, row, 40, 6, 0x4F, nullptr, inner_title);
    screen_printf("White on red, nested.\r\n");
    screen_printf("Shade: \xb0\xb0\xb0\xb0\xb0 plus-minus: \xf1 faces: \x01\x02\r\n");
    writer.attribute = 0x8F;
    screen_printf("Blinking bright white");

    writer.left_margin = 0;
    writer.attribute = 0x07;
    screen_printf_at(0, kKeyRow, "key: (none yet)");
}

// The last key on its own row, and the bytes of the recent ones on the next.
void show_key(KeyCode key) {
    static std::string history;
    writer.attribute = 0x07;
    if (key < 0) {
        screen_printf_eol(0, kKeyRow, "key: 0 %d", -key);
        history += " 0 " + std::to_string(-key);
    } else {
        screen_printf_eol(0, kKeyRow, "key: %d", key);
        history += " " + std::to_string(key);
    }
    if (history.size() > 60) history.erase(0, history.size() - 60);
    screen_printf_eol(0, kHistoryRow, "keys:%s", history.c_str());
}

void run_list_chooser() {
    std::int16_t column = 60, row = 2;
    SavedRegion region;
    char title[] = "Fruit";
    open_box(column, row, 18, 8, 0x1F, &region, title);
    const std::int16_t chosen = choose_from_list(
        kFruitCount, static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 1), 16, 6, 0x1F, 0x70, 0,
        [](std::int16_t c, std::int16_t r, std::int16_t width, std::int16_t index, std::uint8_t attribute) {
            if (index < 0 || index >= kFruitCount) return;
            writer.attribute = attribute;
            screen_printf_at(c, r, "%-*s", width, kFruits[index]);
        });
    restorescreen(region);
    writer.attribute = 0x07;
    if (chosen < 0)
        screen_printf_eol(0, kResultRow, "chosen: none");
    else
        screen_printf_eol(0, kResultRow, "chosen: %s", kFruits[chosen]);
}

void run_line_editor() {
    std::int16_t column = -1, row = -1;
    SavedRegion region;
    char title[] = "Edit";
    open_box(column, row, 40, 4, 0x1F, &region, title);
    screen_printf("Type a text, Enter or Esc:\r\n");
    char text[31] = "abc";
    edit_line(-1, -1, 30, text, 0);
    restorescreen(region);
    writer.attribute = 0x07;
    screen_printf_eol(0, kResultRow, "edited: [%s]", text);
}

void run_child() {
    const int status = archive::spawn_program("sh", {"-c", "echo child-running; read answer; echo child-done"});
    writer.attribute = 0x07;
    screen_printf_eol(0, kResultRow, "child status: %d", status);
}

void print_usage() {
    screen_printf("\r\nUsage:\r\nscreen_demo (to show the screen)\r\n\r\nor\r\n\r\nscreen_demo --fatal\r\n");
}

int run(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    if (option == "--usage") {
        print_usage();
        return 255;
    }
    platform::console().set_cursor_shape(platform::CursorShape::hidden);
    draw_screen();
    if (option == "--fatal") fatal_error("Demo fatal error from the command line", 255);

    while (true) {
        const KeyCode key = read_key();
        show_key(key);
        if (key == key::esc) break;
        if (key == 'l') run_list_chooser();
        if (key == 'e') run_line_editor();
        if (key == 'c') run_child();
        if (key == 'f') fatal_error("Demo fatal error", 255);
    }

    // The way out of the real program: cursor to the last row, four line
    // breaks, a banner.
    set_cursor(0, writer.max_row());
    writer.left_margin = 0;
    writer.attribute = 7;
    platform::console().set_cursor_shape(platform::CursorShape::normal);
    screen_printf("\r\n\r\n\r\n\r\n");
    screen_printf("\r\nscreen demo done\r\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::unique_ptr<platform::TerminalConsole> console = platform::TerminalConsole::open(error);
    if (!console) {
        std::fprintf(stderr, "screen_demo: %s\n", error.c_str());
        return 255;
    }
    platform::set_console(console.get());
    screen_init();
    int status;
    try {
        status = run(argc, argv);
    } catch (const FatalExit& e) {
        status = e.status;
    }
    console.reset();
    platform::set_console(nullptr);
    return status;
}
