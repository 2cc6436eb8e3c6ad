// DOS paths to Linux paths: drive letters, backslashes and names whose case
// differs from what is on the disk.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/ascii_case.h"

namespace platform {

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` whose name equals `name` without regard to case.
// Of several such entries the first in byte order is taken, so the choice
// does not depend on the order the directory lists them in.
std::optional<std::string> find_ignoring_case(const std::string& directory, const std::string& name) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        if (equal_ignoring_case(name, entry->d_name) && (!found || *found > entry->d_name))
            found = entry->d_name;
    }
    ::closedir(dir);
    return found;
}

std::vector<std::string> split_components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

std::string resolve_path(const std::string& dos_path) {
    std::string rest = dos_path;
    std::replace(rest.begin(), rest.end(), '\\', '/');

    // "X:..." stands for the drive's directory, or "/" when none is set. A
    // drive has no current directory of its own here: "C:FOO" is "C:\FOO".
    std::string result;
    bool absolute = !rest.empty() && rest[0] == '/';
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        const std::string variable =
            std::string("NETLOUPE_DRIVE_") + ascii_upper(rest[0]);
        const char* drive_root = std::getenv(variable.c_str());
        result = (drive_root != nullptr && *drive_root != '\0') ? drive_root : "/";
        rest.erase(0, 2);
        absolute = true;
    } else if (absolute) {
        result = "/";
    }

    bool looking = true;   // once a component is missing, nothing below it exists
    for (const std::string& part : split_components(rest)) {
        const std::string directory = result;
        if (!result.empty() && result.back() != '/') result += '/';
        if (looking && part != "." && part != ".." && !exists(result + part)) {
            if (auto match = find_ignoring_case(directory, part)) {
                result += *match;
                continue;
            }
            looking = false;
        }
        result += part;
    }
    if (result.empty()) result = absolute ? "/" : ".";
    return result;
}

}  // namespace platform
