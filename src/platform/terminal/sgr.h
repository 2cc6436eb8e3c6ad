// SGR (select graphic rendition), the one place where a display attribute
// becomes the colour sequences sent to a terminal: by the presenter for the
// screen, and by the command-line inspector for a message on standard output.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// How the colours of an attribute reach the terminal.
enum class ColourMode {
    none,       // no colours: renditions (bold, underline, reverse), see monochrome_rendition
    ansi8,      // the terminal's 8 colours, the bright foregrounds through bold
    ansi16,     // the terminal's 16 colours (90-97 for the bright foregrounds)
    vga,        // direct colour: the VGA palette's own values, whatever the terminal's theme
};

// The mode for a terminal with this many colours (terminfo's colors; -1
// when absent), when nothing asks for direct colour.
constexpr ColourMode colour_mode_for(int terminal_colours) {
    return terminal_colours < 8 ? ColourMode::none : terminal_colours < 16 ? ColourMode::ansi8 : ColourMode::ansi16;
}

// The VGA palette, 0xRRGGBB in display colour order 0-15.
inline constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// What a terminal without colours shows for an attribute.
struct Rendition {
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    friend bool operator==(const Rendition&, const Rendition&) = default;
};

// The rendition of an attribute on a terminal without colours. The screens
// put bars, fields and find matches (light grey backgrounds) on boxes and
// lists of colour, and those on black: so black is normal, any colour is
// reverse video, blue (the darkest, whose bar lies on the magenta node list)
// is underlined instead, and light grey is reverse and underlined, which is
// neither the black screen, nor a box, nor a blue list. A bright foreground
// is bold; bit 7 blinks.
Rendition monochrome_rendition(std::uint8_t attribute);

// The colours in effect on a terminal: an attribute (0-255), or one of these.
inline constexpr int kPenUnknown = -2;   // not known
inline constexpr int kPenDefault = -1;   // the terminal's default colours (after sgr0)

// The shortest SGR that changes the colours in effect `from` to those of
// attribute `to` in `mode`: the foreground, the background, blink; without
// colours the rendition, through a reset when anything goes off (as a VT100
// knows no SGR 22, 24 or 27). Empty when nothing changes.
std::string sgr_change(int from, std::uint8_t to, ColourMode mode);

// Back to the terminal's default colours.
inline constexpr std::string_view kSgrReset = "\x1b[0m";

}  // namespace platform
