// The escape parser shared by the screen writer and the message text
// renderer: the same bytes read with the writer's and with the renderer's
// options, side by side.
#include "screen/ansi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace std::string_literals;

namespace {

// What the parser makes of `bytes`, one mark per action that does something:
// a printable glyph as itself, any other glyph as <hh>, the rest in brackets.
std::string actions(const std::string& bytes, const screen::EscapeOptions& options) {
    screen::EscapeParser parser;
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (parser.feed(byte, options)) {
            case screen::EscapeAction::none: break;
            case screen::EscapeAction::glyph:
                if (byte >= 0x20 && byte < 0x7F) {
                    out += c;
                } else {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "<%02x>", byte);
                    out += hex;
                }
                break;
            case screen::EscapeAction::backspace: out += "[BS]"; break;
            case screen::EscapeAction::tab: out += "[TAB]"; break;
            case screen::EscapeAction::line_feed: out += "[LF]"; break;
            case screen::EscapeAction::form_feed: out += "[FF]"; break;
            case screen::EscapeAction::carriage_return: out += "[CR]"; break;
            case screen::EscapeAction::colour_code: out += "[code "s + c + "]"; break;
            case screen::EscapeAction::sequence: {
                const screen::ControlSequence& s = parser.sequence();
                out += "["s + static_cast<char>(s.final_character);
                for (int i = 0; i < s.count; ++i) out += (i == 0 ? " " : ";") + std::to_string(s.parameters[i]);
                out += "]";
                break;
            }
        }
    }
    return out;
}

struct DialectCase {
    const char* name;
    std::string bytes;
    std::string writer;
    std::string renderer;
    bool writer_colour_codes = true;
};

TEST(EscapeParser, TheWriterAndTheRendererReadTheSameBytes) {
    const std::string k25Bytes = "\x1b[" + std::string(23, '0') + "5Cx";  // 25 bytes after ESC [
    const DialectCase cases[] = {
        // Where the two differ.
        {"tab", "a\tb", "a[TAB]b", "ab"},
        {"transfer marks 1, 2, 26", "\x01\x02\x1a", "<01><02><1a>", ""},
        {"hidden marker, once per line", "\x04xy\x04z\r\x04wv", "<04>xy<04>z[CR]<04>wv", "yz[CR]v"},
        {"colour codes off in the writer", "\x03" "4a", "<03>4a", "[code 4]a", false},
        {"sequence of 25 bytes", k25Bytes, "[C 5]x", "0005Cx"},
        {"NUL inside a sequence", "\x1b[5\0;3Hx"s, "[H 5;3]x", ";3Hx"},
        // Where they agree.
        {"colour code", "\x03" "4a\x03:", "[code 4]a[code :]", "[code 4]a[code :]"},
        {"controls both know", "\b\n\x0c\r\a", "[BS][LF][FF][CR]", "[BS][LF][FF][CR]"},
        {"ESC without [", "\x1bXa\x1b\x1b" "b", "ab", "ab"},
        {"parameters", "\x1b[1;;-31;m\x1b[H", "[m 1;0;-31][H]", "[m 1;0;-31][H]"},
        {"unknown final runs on", "\x1b[?7hHi", "[H 0]i", "[H 0]i"},
        {"high bytes and NUL are glyphs", "\xb0\xff\0"s, "<b0><ff><00>", "<b0><ff><00>"},
    };
    for (const DialectCase& c : cases) {
        screen::EscapeOptions writer = screen::kScreenWriterEscapes;
        writer.colour_codes = c.writer_colour_codes;
        EXPECT_EQ(actions(c.bytes, writer), c.writer) << "screen writer: " << c.name;
        EXPECT_EQ(actions(c.bytes, screen::kMessageTextEscapes), c.renderer) << "renderer: " << c.name;
    }
}

}  // namespace
