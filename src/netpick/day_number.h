// Dates to day counts, for the age of a node's last contact.
#pragma once

#include <cstdint>

namespace netpick {

// The Gregorian day count of a date, 1 January of year 1 being day 1. The year
// is taken literally (95 is the year 95); only differences are ever shown.
std::int32_t day_number(std::int16_t year, std::int16_t month, std::int16_t day);

}  // namespace netpick
