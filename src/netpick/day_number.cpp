#include "netpick/day_number.h"

namespace netpick {

std::int32_t day_number(std::int16_t year, std::int16_t month, std::int16_t day) {
    // Days before the month as if February had 30 days, then corrected below.
    std::int32_t days = (month * 3057 - 3007) / 100 + day;
    if (month > 2) {
        const bool leap = (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0);
        days -= leap ? 1 : 2;
    }
    const std::int32_t y = year - 1;
    return days + 365 * y + y / 4 - y / 100 + y / 400;
}

}  // namespace netpick
