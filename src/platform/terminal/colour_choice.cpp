#include "platform/terminal/colour_choice.h"

#include "platform/system/system.h"
#include "platform/terminal/terminfo.h"

namespace platform {

ColourSettings ColourSettings::from_environment() {
    return {get_env("NO_COLOR").value_or(""), get_env("NETLOUPE_PALETTE").value_or(""),
            get_env("COLORTERM").value_or("")};
}

ColourMode choose_colour_mode(int terminfo_colours, bool terminfo_direct, const ColourSettings& settings) {
    if (!settings.no_color.empty()) return ColourMode::none;
    if (settings.palette == "vga") return ColourMode::vga;
    const ColourMode own = colour_mode_for(terminfo_colours);
    if (settings.palette == "terminal" || own == ColourMode::none) return own;
    const bool declared = terminfo_direct || settings.colorterm == "truecolor" || settings.colorterm == "24bit";
    if (declared) return ColourMode::vga;
    // The 256-colour palette's cube and grey ramp are fixed, unlike its first
    // 16 entries, which the terminal's theme sets.
    return terminfo_colours >= 256 ? ColourMode::vga256 : own;
}

ColourMode colour_mode_from_terminfo() {
    // RGB (ncurses) or Tc (tmux) declares direct colour.
    const bool direct = terminfo::flag_capability("RGB") || terminfo::flag_capability("Tc");
    return choose_colour_mode(terminfo::number_capability("colors"), direct, ColourSettings::from_environment());
}

}  // namespace platform
