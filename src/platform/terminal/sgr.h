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
    vga256,     // the VGA palette's nearest entries of a 256-colour terminal's fixed colours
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

// A 256-colour terminal's entries 16-255, which no theme changes: the 6 x 6 x
// 6 cube (16-231, each part 0, 95, 135, 175, 215 or 255) and the grey ramp
// (232-255, 8 to 238 by 10). Entries 0-15 are the terminal's own 16 colours.
constexpr std::uint32_t fixed_256_colour_rgb(int index) {
    if (index >= 232) {
        const std::uint32_t grey = 8 + 10 * static_cast<std::uint32_t>(index - 232);
        return grey << 16 | grey << 8 | grey;
    }
    constexpr std::uint32_t kLevels[] = {0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

// The fixed entry (16-255) nearest a colour, by the distance in RGB.
constexpr int nearest_fixed_256_colour(std::uint32_t rgb) {
    auto distance = [](std::uint32_t a, std::uint32_t b) {
        int sum = 0;
        for (int shift : {16, 8, 0}) {
            const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            sum += d * d;
        }
        return sum;
    };
    int best = 16;
    for (int index = 17; index < 256; ++index)
        if (distance(fixed_256_colour_rgb(index), rgb) < distance(fixed_256_colour_rgb(best), rgb)) best = index;
    return best;
}

// The VGA palette on a 256-colour terminal, in display colour order 0-15:
// brown #AA5500 is #AF5F00 (130), light grey #AAAAAA is #A8A8A8 (248).
inline constexpr std::array<int, 16> kVgaIn256Colours = [] {
    std::array<int, 16> entries{};
    for (std::size_t colour = 0; colour < entries.size(); ++colour)
        entries[colour] = nearest_fixed_256_colour(kVgaPalette[colour]);
    return entries;
}();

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
