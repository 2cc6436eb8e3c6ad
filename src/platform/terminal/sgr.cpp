#include "platform/terminal/sgr.h"

#include "platform/terminal/ansi_colour_map.h"

namespace platform {

namespace {

constexpr std::uint8_t kBright = 0x08;
constexpr std::uint8_t kBlink = 0x80;

struct SgrColours {
    int foreground;
    bool bold;
    int background;
    bool blink;
};

SgrColours sgr_colours(std::uint8_t attribute, int terminal_colours) {
    const int fg = ansi_colour_of_display(attribute & 7);
    const bool bright = attribute & kBright;
    const bool bright_colours = terminal_colours >= 16;
    return {(bright && bright_colours ? 90 : 30) + fg, bright && !bright_colours,
            40 + ansi_colour_of_display((attribute >> 4) & 7), (attribute & kBlink) != 0};
}

void add_parameter(std::string& parameters, int value) {
    if (!parameters.empty()) parameters += ';';
    parameters += std::to_string(value);
}

}  // namespace

std::string sgr_change(int from, std::uint8_t to, int terminal_colours) {
    const SgrColours want = sgr_colours(to, terminal_colours);
    std::string whole;  // every part, from the default colours
    add_parameter(whole, want.foreground);
    if (want.bold) add_parameter(whole, 1);
    add_parameter(whole, want.background);
    if (want.blink) add_parameter(whole, 5);
    std::string parameters = from == kPenDefault ? whole : "0;" + whole;
    if (from >= 0) {
        const SgrColours have = sgr_colours(static_cast<std::uint8_t>(from), terminal_colours);
        std::string changes;
        if (have.foreground != want.foreground) add_parameter(changes, want.foreground);
        if (have.bold != want.bold) add_parameter(changes, want.bold ? 1 : 22);
        if (have.background != want.background) add_parameter(changes, want.background);
        if (have.blink != want.blink) add_parameter(changes, want.blink ? 5 : 25);
        if (changes.empty()) return {};
        if (changes.size() < parameters.size()) parameters = changes;
    }
    return "\x1b[" + parameters + "m";
}

}  // namespace platform
