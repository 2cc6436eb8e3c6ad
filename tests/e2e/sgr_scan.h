// What the end-to-end tests look for in the bytes a program sends: whether
// any SGR sequence in them sets a colour.
#pragma once

#include <cstdlib>
#include <regex>
#include <string>

namespace e2e {

// Whether any SGR in `out` sets a colour (30-49, 90-107, which 38;2 and 48;2 are part of).
inline bool sends_colour(const std::string& out) {
    static const std::regex sgr("\x1b\\[([0-9;]*)m");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), sgr); it != std::sregex_iterator(); ++it) {
        std::string parameters = (*it)[1].str() + ";";
        for (std::size_t at = 0, end; (end = parameters.find(';', at)) != std::string::npos; at = end + 1) {
            const int p = std::atoi(parameters.substr(at, end - at).c_str());
            if ((p >= 30 && p <= 49) || (p >= 90 && p <= 107)) return true;
        }
    }
    return false;
}

}  // namespace e2e
