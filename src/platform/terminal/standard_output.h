// Standard output as the command line writes to it: a terminal (which gets
// colours, and glyphs in its locale's character set) or a file or pipe (which
// gets plain text in UTF-8).
#pragma once

#include "platform/terminal/glyph_table.h"
#include "platform/terminal/sgr.h"

namespace platform {

struct OutputTerminal {
    bool is_terminal = false;
    // The colours as for the screen (terminfo, COLORTERM, NETLOUPE_PALETTE,
    // NO_COLOR); the 8 ANSI colours when the terminal's type is not known.
    ColourMode colour_mode = ColourMode::ansi8;
    // How each code page 437 byte is written: as UTF-8 into a file or pipe and
    // on a terminal of a UTF-8 locale; else as the viewer shows it on such a
    // terminal, in the locale's own set, so that no byte of a packet reaches
    // an 8-bit terminal as a C1 control.
    GlyphTable glyphs = utf8_glyph_table();
    bool own_charset = false;   // `glyphs` is the locale's own set, not UTF-8
    // The table to write through: the shared UTF-8 one unless the terminal
    // has a set of its own.
    const GlyphTable& glyphs_to_write() const { return own_charset ? glyphs : utf8_glyph_table(); }
};

OutputTerminal standard_output_terminal();

}  // namespace platform
