/*
 * Converts dates to a continuous count of days, so that ages come from plain subtraction, and
 * finds the year of a count by estimating it and correcting the estimate against day_number
 * itself.
 */
#include "host/day_number.h"

#include "platform/system/system.h"

namespace host {

std::int32_t local_day_number(std::int64_t seconds) {
    const platform::LocalDate date = platform::local_date(seconds);
    return day_number(static_cast<std::int16_t>(date.year), static_cast<std::int16_t>(date.month),
                      static_cast<std::int16_t>(date.day));
}

std::int32_t day_number(std::int16_t year, std::int16_t month, std::int16_t day) {
    // Days before the month as if February had 30 days, then corrected below.
    std::int32_t days = (month * 3057 - 3007) / 100 + day;
    // For 1 March of a common year the formula gives 61 + 1 days, and less 2 that is day 60.
    if (month > 2) {
        const bool leap = (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0);
        days -= leap ? 1 : 2;
    }
    const std::int32_t y = year - 1;
    // Each past year counts 365 days, plus one for each leap year among them.
    return days + 365 * y + y / 4 - y / 100 + y / 400;
}

std::int16_t year_of_day_number(std::int32_t day) {
    if (day < 1) return 1;
    // 146097 days make 400 years; the estimate is off by at most one year.
    std::int32_t year = static_cast<std::int32_t>((static_cast<std::int64_t>(day) * 400) / 146097) + 1;
    if (year > 32767) year = 32767;
    while (year > 1 && day_number(static_cast<std::int16_t>(year), 1, 1) > day) --year;
    while (year < 32767 && day_number(static_cast<std::int16_t>(year + 1), 1, 1) <= day) ++year;
    return static_cast<std::int16_t>(year);
}

std::int16_t full_year(std::int16_t yy, std::int16_t this_year) {
    // Starts in the next century and steps back: with this_year 2024, 95 goes 2195, 2095, 1995,
    // while 25 stops at 2025.
    std::int32_t year = this_year / 100 * 100 + 100 + yy;
    while (year > this_year + 1) year -= 100;
    return static_cast<std::int16_t>(year);
}

}  // namespace host
