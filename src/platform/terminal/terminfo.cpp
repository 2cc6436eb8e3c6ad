/*
 * Loads a terminfo entry through ncurses and answers lookups by capability name. The library keeps
 * one current entry in its global cur_term, so load has to succeed before the lookups, which read
 * whatever entry is current then. Strings pass through strip_padding on their way out, and expand
 * fills in their parameters afterwards.
 */
#include "platform/terminal/terminfo.h"

#include <cctype>
#include <cstdlib>

#include <term.h>

namespace platform::terminfo {

namespace {
std::string g_loaded_type;
}  // namespace

const std::string& loaded_type() { return g_loaded_type; }

bool load(int fd, std::string& error, const char* term) {
    int status = 0;
    TERMINAL* previous = cur_term;
    // With a status pointer given, setupterm returns an error; without one it would print a
    // message and exit the program.
    if (setupterm(term, fd, &status) == 0) {
        const char* type = term != nullptr ? term : std::getenv("TERM");
        // Set on success alone, so after a failed load the name of the earlier entry stays.
        g_loaded_type = type != nullptr ? type : "";
        // Loaded again (for another type): the entry before is no longer used.
        if (previous != nullptr && previous != cur_term) del_curterm(previous);
        return true;
    }
    if (term == nullptr) term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        error = "TERM is not set: the terminal type is unknown.";
    else
        error = std::string("Unknown terminal type \"") + term + "\" (check TERM).";
    return false;
}

std::string strip_padding(const std::string& capability) {
    std::string out;
    std::size_t i = 0;
    while (i < capability.size()) {
        if (capability.compare(i, 2, "$<") == 0) {
            // $< digits [. digit] [*] [/] >
            std::size_t j = i + 2;
            bool digits = false;
            while (j < capability.size() && std::isdigit(static_cast<unsigned char>(capability[j]))) ++j, digits = true;
            if (j < capability.size() && capability[j] == '.') {
                ++j;
                while (j < capability.size() && std::isdigit(static_cast<unsigned char>(capability[j]))) ++j;
            }
            while (j < capability.size() && (capability[j] == '*' || capability[j] == '/')) ++j;
            if (digits && j < capability.size() && capability[j] == '>') {
                i = j + 1;
                continue;
            }
        }
        out += capability[i++];
    }
    return out;
}

std::string string_capability(const char* name) {
    const char* s = tigetstr(name);
    // tigetstr returns -1 as a pointer when the name is no string capability, and null when the
    // terminal lacks it.
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return strip_padding(s);
}

int number_capability(const char* name) {
    int n = tigetnum(name);
    return n < 0 ? -1 : n;
}

bool flag_capability(const char* name) { return tigetflag(name) > 0; }

std::string expand(const std::string& capability, int p1, int p2) {
    if (capability.empty()) return {};
    // tiparm's result lives in a buffer of the library that a later call may overwrite, so it is
    // copied at once.
    const char* s = tiparm(capability.c_str(), p1, p2);
    return s == nullptr ? std::string() : std::string(s);
}

}  // namespace platform::terminfo
