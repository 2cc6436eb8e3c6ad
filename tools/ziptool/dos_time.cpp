#include "ziptool/dos_time.h"

#include <ctime>

namespace ziptool {

std::int64_t dos_rounded(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return seconds;
    local.tm_sec &= ~1;
    local.tm_isdst = -1;   // as the archive library converts an entry's time back
    return static_cast<std::int64_t>(std::mktime(&local));
}

}  // namespace ziptool
