// Where the command-line inspector writes: its output, and one line on the
// error output for each failure.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/terminal/glyph_table.h"
#include "platform/terminal/sgr.h"

namespace cli {

struct InspectorOutput {
    std::FILE* out = stdout;      // the listing or the message
    std::FILE* errors = stderr;   // the one line of a failure
    bool terminal = false;        // `out` is a terminal: --show colours the text
    platform::ColourMode colour_mode = platform::ColourMode::ansi8;   // how the terminal gets them
    // How the texts of a packet are written (UTF-8 unless `out` is a terminal
    // of another character set); the table lives as long as the run.
    const platform::GlyphTable* glyphs = &platform::utf8_glyph_table();
};

// Lines the command line made in UTF-8 (of a packet's glyphs) onto `out`, in
// the character set of `glyphs`, so that on a terminal of another set no byte
// of them is taken for a control; false when they could not all be written.
bool write_lines(const InspectorOutput& output, std::string_view utf8);

// One line on the error output ("netloupe: TEXT"); returns `status`.
int report_failure(const InspectorOutput& output, const std::string& text, int status);
// The same for an output that cannot be written (status 255, errno's reason).
int report_cannot_write(const InspectorOutput& output);
// "can't write the output (REASON)", for an output that fails with `error`.
std::string cannot_write_text(int error);

}  // namespace cli
