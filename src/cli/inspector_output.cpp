/*
 * Sends finished text to the output and one-line failures to the error stream, where a failed
 * write is told the same way, with the system's reason and status 255.
 */
#include "cli/inspector_output.h"

#include <cerrno>
#include <cstring>

namespace cli {

namespace {

constexpr int kCannotWrite = 255;

}  // namespace

bool write_lines(const InspectorOutput& output, std::string_view utf8) {
    std::string converted;
    // The tables are compared by address: text for the UTF-8 table goes out as it came, without a
    // copy.
    if (output.glyphs != &platform::utf8_glyph_table()) {
        platform::append_utf8_through_glyphs(converted, utf8, *output.glyphs);
        utf8 = converted;
    }
    return std::fwrite(utf8.data(), 1, utf8.size(), output.out) == utf8.size();
}

int report_failure(const InspectorOutput& output, const std::string& text, int status) {
    std::fprintf(output.errors, "netloupe: %s\n", text.c_str());
    std::fflush(output.errors);
    return status;
}

int report_cannot_write(const InspectorOutput& output) {
    return report_failure(output, cannot_write_text(errno), kCannotWrite);
}

std::string cannot_write_text(int error) { return std::string("can't write the output (") + std::strerror(error) + ")"; }

}  // namespace cli
