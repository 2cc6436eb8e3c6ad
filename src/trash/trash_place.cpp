/*
 * Works out the trash's path and keeping time from the environment, read afresh at each call.
 */
#include "trash/trash_place.h"

#include <optional>

#include "platform/system/system.h"

namespace trash {

namespace {

std::optional<std::string> set_value(const char* name) {
    std::optional<std::string> value = platform::get_env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace

TrashPlace trash_place() {
    if (const std::optional<std::string> named = set_value("NETLOUPE_TRASH")) {
        // The match is exact, so "OFF" or "./off" names a file.
        if (*named == "off") return {TrashPlace::Kind::off, {}};
        return {TrashPlace::Kind::file, *named};
    }
    if (const std::optional<std::string> data = set_value("XDG_DATA_HOME"))
        return {TrashPlace::Kind::file, *data + "/netloupe/trash.db"};
    if (const std::optional<std::string> home = set_value("HOME"))
        return {TrashPlace::Kind::file, *home + "/.local/share/netloupe/trash.db"};
    return {TrashPlace::Kind::unnamed, {}};
}

std::int64_t trash_days() {
    constexpr std::int64_t kDefaultDays = 90;
    const std::optional<std::string> value = set_value("NETLOUPE_TRASH_DAYS");
    // At most six digits keeps stoll from overflowing, and the digit check keeps it from throwing:
    // "30" gives 30, while "-5", "7d" and "1000000" fall back to 90.
    if (!value || value->size() > 6 || value->find_first_not_of("0123456789") != std::string::npos)
        return kDefaultDays;
    return std::stoll(*value);
}

}  // namespace trash
