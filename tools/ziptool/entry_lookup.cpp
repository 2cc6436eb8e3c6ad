#include "ziptool/entry_lookup.h"

#include "platform/system/ascii_case.h"

namespace ziptool {

std::string base_name(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

zip_int64_t find_entry(zip_t* archive, const std::string& name) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_int64_t by_base_name = -1;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (stored == nullptr) continue;
        const std::string entry = stored;
        if (entry.empty() || entry.back() == '/') continue;
        if (platform::equal_ignoring_case(entry, name)) return i;
        if (by_base_name < 0 && platform::equal_ignoring_case(base_name(entry), name)) by_base_name = i;
    }
    return by_base_name;
}

}  // namespace ziptool
