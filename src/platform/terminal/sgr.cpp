/*
 * Turns a change of display attribute into one SGR sequence, or into nothing when the look stays
 * the same. With colours, the attribute's bits pick ready-made parameter strings from the table of
 * the mode, and the change goes out either part by part or as a reset followed by everything.
 * Without colours, the attribute is first reduced to a rendition, and switching anything off takes
 * a reset. Apart from the tables nothing is kept between calls, so the result is only as right as
 * the `from` that is passed in.
 */
#include "platform/terminal/sgr.h"

#include "platform/terminal/ansi_colour_map.h"

namespace platform {

namespace {

// An attribute holds the foreground in bits 0-3 (bit 3 is bright), the background in bits 4-6 and
// blink in bit 7.
constexpr std::uint8_t kBright = 0x08;
constexpr std::uint8_t kBlink = 0x80;
// Display colour numbers, not ANSI ones.
constexpr int kBlack = 0, kBlue = 1, kLightGrey = 7;

// The SGR parameters of each foreground (16) and background (8) colour, made
// once for each mode.
struct ColourParameters {
    std::array<std::string, 16> foreground;
    std::array<std::string, 8> background;
};

// `rgb` must be 0xRRGGBB with nothing above, as the red part is not masked: 38 and 0xAA5500 give
// "38;2;170;85;0".
std::string direct_colour(int selector, std::uint32_t rgb) {
    return std::to_string(selector) + ";2;" + std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 0xFF) +
           ';' + std::to_string(rgb & 0xFF);
}

std::string palette_colour(int selector, int index) { return std::to_string(selector) + ";5;" + std::to_string(index); }

ColourParameters make_parameters(ColourMode mode) {
    ColourParameters p;
    for (int colour = 0; colour < 16; ++colour) {
        // The low three bits choose the hue, so colours 4 and 12 share one ANSI number; the bright
        // half differs by the base 90 or by bold.
        const int ansi = ansi_colour_of_display(colour & 7);
        const bool bright = colour & kBright;
        std::string& fg = p.foreground[static_cast<std::size_t>(colour)];
        if (mode == ColourMode::vga)
            fg = direct_colour(38, kVgaPalette[static_cast<std::size_t>(colour)]);
        else if (mode == ColourMode::vga256)
            fg = palette_colour(38, kVgaIn256Colours[static_cast<std::size_t>(colour)]);
        else if (mode == ColourMode::ansi16)
            fg = std::to_string((bright ? 90 : 30) + ansi);
        else
            fg = std::to_string(30 + ansi);   // with 8 colours bold gives the bright half
        // Backgrounds stop at 7 because the attribute's top bit is blink, not a bright background.
        if (colour < 8)
            p.background[static_cast<std::size_t>(colour)] =
                mode == ColourMode::vga      ? direct_colour(48, kVgaPalette[static_cast<std::size_t>(colour)])
                : mode == ColourMode::vga256 ? palette_colour(48, kVgaIn256Colours[static_cast<std::size_t>(colour)])
                                             : std::to_string(40 + ansi);
    }
    return p;
}

// The tables are built on the first call and live until the program ends, so pointers into them
// stay valid.
const ColourParameters& parameters(ColourMode mode) {
    static const ColourParameters ansi8 = make_parameters(ColourMode::ansi8);
    static const ColourParameters ansi16 = make_parameters(ColourMode::ansi16);
    static const ColourParameters vga = make_parameters(ColourMode::vga);
    static const ColourParameters vga256 = make_parameters(ColourMode::vga256);
    switch (mode) {
        case ColourMode::vga: return vga;
        case ColourMode::vga256: return vga256;
        case ColourMode::ansi16: return ansi16;
        default: return ansi8;
    }
}

struct SgrColours {
    const std::string* foreground;
    bool bold;
    const std::string* background;
    bool blink;
};

SgrColours sgr_colours(std::uint8_t attribute, ColourMode mode) {
    const ColourParameters& p = parameters(mode);
    // For example 0x9E is foreground 14 on background 1 with blink; bold is set only in ansi8,
    // where the foreground string alone cannot tell 14 from 6.
    return {&p.foreground[attribute & 0x0F], (attribute & kBright) && mode == ColourMode::ansi8,
            &p.background[(attribute >> 4) & 7], (attribute & kBlink) != 0};
}

void add_parameter(std::string& parameters, std::string_view value) {
    // No separator goes before the first value: a terminal reads an empty parameter as 0, which is
    // a reset.
    if (!parameters.empty()) parameters += ';';
    parameters += value;
}

std::string colour_change(int from, std::uint8_t to, ColourMode mode) {
    const SgrColours want = sgr_colours(to, mode);
    std::string whole;  // every part, from the default colours
    add_parameter(whole, *want.foreground);
    if (want.bold) add_parameter(whole, "1");
    add_parameter(whole, *want.background);
    if (want.blink) add_parameter(whole, "5");
    // From the default colours nothing needs to go off, so the reset is left out; from an unknown
    // state it has to come first.
    std::string parameters = from == kPenDefault ? whole : "0;" + whole;
    if (from >= 0) {
        const SgrColours have = sgr_colours(static_cast<std::uint8_t>(from), mode);
        std::string changes;
        // Compares the text, not the pointers: in ansi8 0x0F and 0x07 have equal foreground
        // strings in different entries, so that change is just "22".
        if (*have.foreground != *want.foreground) add_parameter(changes, *want.foreground);
        if (have.bold != want.bold) add_parameter(changes, want.bold ? "1" : "22");
        if (*have.background != *want.background) add_parameter(changes, *want.background);
        if (have.blink != want.blink) add_parameter(changes, want.blink ? "5" : "25");
        if (changes.empty()) return {};
        // Many parts can cost more than starting afresh: new colours with bold and blink going off
        // take four parameters, such as "31;22;42;25", against "0;31;42".
        if (changes.size() < parameters.size()) parameters = changes;
    }
    return "\x1b[" + parameters + "m";
}

// Only what a VT100 knows: renditions are turned on one by one, and off all
// together by a reset.
std::string rendition_change(int from, std::uint8_t to) {
    const Rendition want = monochrome_rendition(to);
    const Rendition have = from >= 0 ? monochrome_rendition(static_cast<std::uint8_t>(from)) : Rendition{};
    // An unknown state also gets an empty `have`, so this flag is what forces the reset.
    const bool known = from >= 0 || from == kPenDefault;
    if (known && have == want) return {};
    const bool goes_off = !known || (have.bold && !want.bold) || (have.underline && !want.underline) ||
                          (have.reverse && !want.reverse) || (have.blink && !want.blink);
    std::string parameters = goes_off ? "0" : "";
    // The reset clears everything, so what stays on must be sent again: 0x1F to 0x0F drops the
    // underline but keeps bold, which gives "0;1".
    const Rendition from_here = goes_off ? Rendition{} : have;
    if (want.bold && !from_here.bold) add_parameter(parameters, "1");
    if (want.underline && !from_here.underline) add_parameter(parameters, "4");
    if (want.blink && !from_here.blink) add_parameter(parameters, "5");
    if (want.reverse && !from_here.reverse) add_parameter(parameters, "7");
    // The parameters cannot be empty here: either the reset is in them or something was turned on.
    return "\x1b[" + parameters + "m";
}

}  // namespace

// Of the foreground only the bright bit counts, so 0x01 and 0x07 look alike. 0x1F gives bold and
// underline, 0x4E bold and reverse, 0x70 underline and reverse.
Rendition monochrome_rendition(std::uint8_t attribute) {
    const int background = (attribute >> 4) & 7;
    Rendition r;
    r.bold = attribute & kBright;
    r.blink = attribute & kBlink;
    r.reverse = background != kBlack && background != kBlue;
    r.underline = background == kBlue || background == kLightGrey;
    return r;
}

std::string sgr_change(int from, std::uint8_t to, ColourMode mode) {
    // Must branch off here, as the colour tables would treat `none` as ansi8.
    if (mode == ColourMode::none) return rendition_change(from, to);
    return colour_change(from, to, mode);
}

}  // namespace platform
