// DOS-style wildcard matching of file names.
#include "platform/files/files.h"
#include "platform/system/ascii_case.h"

namespace platform {

namespace {

bool same_letter(char a, char b) { return ascii_upper(a) == ascii_upper(b); }

// ? is any one character, * any run; iterative, with one backtrack point, so
// no pattern can make it slow. (fnmatch would also take [ ] as a set, which a
// DOS pattern does not have.)
bool glob_match(const std::string& pattern, const std::string& name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string::npos, star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same_letter(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool wildcard_match(const std::string& pattern, const std::string& name) {
    if (glob_match(pattern, name)) return true;
    // DOS: "NAME.*" also matches "NAME" without any extension.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return glob_match(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

}  // namespace platform
