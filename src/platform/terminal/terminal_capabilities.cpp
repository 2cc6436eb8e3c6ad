/*
 * Fills the table of control strings and traits that drives the terminal, either from the loaded
 * terminfo entry or from a fixed xterm-like set. Strings with parameters are stored unexpanded,
 * and the small methods expand them with each call's numbers. The real table also pairs the
 * terminal's key strings with PC keyboard bytes and decides on mouse reporting. A terminfo entry
 * must be loaded before from_terminfo is called; xterm_like needs none.
 */
#include "platform/terminal/terminal_capabilities.h"

#include <string_view>

#include "platform/terminal/colour_choice.h"
#include "platform/terminal/terminfo.h"

namespace platform {

namespace {

// A zero byte, then the scan code: cursor up becomes 0, 72. The zero is made by count, since a
// "\0" literal would give an empty string.
std::string extended_key(std::uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Button-event tracking (1000, and 1002 for moves with a button held) with
// SGR coordinates (1006), off again in the reverse order.
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Terminal types whose entries may lack kmous although the terminals report
// the mouse.
constexpr std::string_view kMouseFamilies[] = {"xterm", "screen", "tmux", "rxvt"};

}  // namespace

// Positions go in counted from 0 and the capability's own %i adds the 1: with the xterm-like
// string, row 4 and column 9 give ESC [5;10H.
std::string TerminalCapabilities::move_cursor(int row, int column) const {
    return terminfo::expand(cursor_address, row, column);
}

// The same %i raises both rows, so 0 and 23 give ESC [1;24r in the xterm-like set.
std::string TerminalCapabilities::set_scroll_region(int top, int bottom) const {
    return terminfo::expand(scroll_region, top, bottom);
}

std::string TerminalCapabilities::set_cursor_style(int style) const {
    return terminfo::expand(cursor_style, style);
}

bool TerminalCapabilities::reports_mouse(const std::string& kmous, const char* term) {
    if (!kmous.empty()) return true;
    // A string_view must not be made from a null pointer, so a missing type becomes an empty one,
    // which matches no family.
    const std::string_view type = term != nullptr ? term : "";
    // Compares only the start of the type, so "xterm-256color" counts as xterm; a type shorter
    // than the family name cannot match.
    for (std::string_view family : kMouseFamilies)
        if (type.substr(0, family.size()) == family) return true;
    return false;
}

// Both strings change together, so reporting that was never turned on is not turned off either.
void TerminalCapabilities::set_mouse_reporting(bool on) {
    mouse_on = on ? kMouseOn : "";
    mouse_off = on ? kMouseOff : "";
}

TerminalCapabilities TerminalCapabilities::from_terminfo(bool utf8) {
    TerminalCapabilities caps;
    caps.clear_screen = terminfo::string_capability("clear");
    caps.cursor_address = terminfo::string_capability("cup");
    caps.exit_attributes = terminfo::string_capability("sgr0");
    caps.cursor_invisible = terminfo::string_capability("civis");
    caps.cursor_normal = terminfo::string_capability("cnorm");
    caps.cursor_style = terminfo::string_capability("Ss");
    caps.cursor_style_reset = terminfo::string_capability("Se");
    caps.clear_to_line_end = terminfo::string_capability("el");
    caps.erase_characters = terminfo::string_capability("ech");
    caps.carriage_return = terminfo::string_capability("cr");
    caps.cursor_down = terminfo::string_capability("cud1");
    caps.cursor_right = terminfo::string_capability("cuf");
    caps.column_address = terminfo::string_capability("hpa");
    caps.scroll_region = terminfo::string_capability("csr");
    caps.scroll_forward = terminfo::string_capability("ind");
    caps.scroll_forward_n = terminfo::string_capability("indn");
    caps.scroll_reverse = terminfo::string_capability("ri");
    caps.scroll_reverse_n = terminfo::string_capability("rin");
    caps.save_cursor = terminfo::string_capability("sc");
    caps.restore_cursor = terminfo::string_capability("rc");
    caps.colours = terminfo::number_capability("colors");
    caps.colour_mode = colour_mode_from_terminfo();
    caps.back_colour_erase = terminfo::flag_capability("bce");
    const bool auto_margins = terminfo::flag_capability("am");
    // xenl matters only where the cursor wraps by itself. With both flags the wrap is deferred;
    // with am alone the last cell scrolls; without am neither trait is set.
    caps.deferred_wrap = auto_margins && terminfo::flag_capability("xenl");
    caps.last_cell_scrolls = auto_margins && !caps.deferred_wrap;
    caps.utf8 = utf8;
    // The type comes from the loaded entry rather than from TERM directly, so it fits the
    // capabilities read above.
    caps.set_mouse_reporting(reports_mouse(terminfo::string_capability("kmous"), terminfo::loaded_type().c_str()));

    static const struct {
        const char* name;
        std::uint8_t scan;
    } kKeys[] = {
        {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71}, {"kend", 79},
        {"kpp", 73},   {"knp", 81},   {"kich1", 82}, {"kdch1", 83}, {"kf1", 59},   {"kf2", 60},
        {"kf3", 61},   {"kf4", 62},   {"kf5", 63},   {"kf6", 64},   {"kf7", 65},   {"kf8", 66},
        {"kf9", 67},   {"kf10", 68},
    };
    for (const auto& k : kKeys) {
        std::string s = terminfo::string_capability(k.name);
        // Keys that the entry lacks are left out, as an empty sequence has no bytes to recognise a
        // key by.
        if (!s.empty()) caps.key_sequences.emplace_back(s, extended_key(k.scan));
    }
    return caps;
}

// Mouse strings, key sequences and charset stay empty, and last_cell_scrolls stays false because
// the wrap is deferred.
TerminalCapabilities TerminalCapabilities::xterm_like(int colours, bool utf8) {
    TerminalCapabilities caps;
    caps.clear_screen = "\x1b[H\x1b[2J";
    caps.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    caps.exit_attributes = "\x1b(B\x1b[m";
    caps.cursor_invisible = "\x1b[?25l";
    caps.cursor_normal = "\x1b[?12l\x1b[?25h";
    caps.cursor_style = "\x1b[%p1%d q";
    caps.cursor_style_reset = "\x1b[2 q";
    caps.clear_to_line_end = "\x1b[K";
    caps.erase_characters = "\x1b[%p1%dX";
    caps.carriage_return = "\r";
    caps.cursor_down = "\n";
    caps.cursor_right = "\x1b[%p1%dC";
    caps.column_address = "\x1b[%i%p1%dG";
    caps.scroll_region = "\x1b[%i%p1%d;%p2%dr";
    caps.scroll_forward = "\n";
    caps.scroll_forward_n = "\x1b[%p1%dS";
    caps.scroll_reverse = "\x1bM";
    caps.scroll_reverse_n = "\x1b[%p1%dT";
    // The literal is split because a hex escape takes every hex digit that follows: "\x1b7" would
    // be read as one number, not as ESC and 7.
    caps.save_cursor = "\x1b" "7";
    caps.restore_cursor = "\x1b" "8";
    caps.colours = colours;
    // Depends on the count alone, not on the environment: 1 gives none, 8 gives ansi8, and 256
    // gives ansi16.
    caps.colour_mode = colour_mode_for(colours);
    caps.back_colour_erase = true;
    caps.deferred_wrap = true;
    caps.utf8 = utf8;
    return caps;
}

}  // namespace platform
