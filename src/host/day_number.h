// Dates to day counts, for the age of a node's last contact.
#pragma once

#include <cstdint>

namespace host {

// The Gregorian day count of a date, 1 January of year 1 being day 1. The year
// is taken literally (95 is the year 95), so callers pass full years.
std::int32_t day_number(std::int16_t year, std::int16_t month, std::int16_t day);

// The day count of the local date at `seconds` since 1970 (the local time
// zone, TZ), with the full year so that counts go on across a century.
std::int32_t local_day_number(std::int64_t seconds);

// The year of a day count made by day_number (1 for day counts below 1).
std::int16_t year_of_day_number(std::int32_t day);

// The full year a two-digit year `yy` stands for: the latest year ending in yy
// that is not more than one year after `this_year` (a clock a little ahead of
// the host's still counts as this century).
std::int16_t full_year(std::int16_t yy, std::int16_t this_year);

}  // namespace host
