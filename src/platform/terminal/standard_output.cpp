/*
 * Describes standard output for the command line: a file or pipe keeps the defaults, while a
 * terminal gets its glyphs from the locale and its colours from terminfo.
 */
#include "platform/terminal/standard_output.h"

#include <unistd.h>

#include <string>

#include "platform/terminal/colour_choice.h"
#include "platform/terminal/locale_charset.h"
#include "platform/terminal/terminfo.h"

namespace platform {

OutputTerminal standard_output_terminal() {
    OutputTerminal terminal;
    terminal.is_terminal = ::isatty(STDOUT_FILENO) == 1;
    // The colour mode is still ansi8 here, so `is_terminal` has to be checked before colours are
    // sent.
    if (!terminal.is_terminal) return terminal;
    if (const std::string codeset = locale_codeset(); !is_utf8_codeset(codeset))
    {
        terminal.glyphs = make_glyph_table(false, codeset);
        terminal.own_charset = true;
    }
    std::string error;
    if (terminfo::load(STDOUT_FILENO, error)) {
        terminal.colour_mode = colour_mode_from_terminfo();
    } else {
        // An unknown type: 8 colours, unless the user says otherwise.
        terminal.colour_mode = choose_colour_mode(8, false, ColourSettings::from_environment());
    }
    return terminal;
}

}  // namespace platform
