#pragma once
// Calendar arithmetic on UTC fields without the C library's local-time
// conversions (the Gregorian calendar, leap years by the full rule).

#include <cstdint>

namespace nerivade {

bool UtcIsLeapYear(std::int64_t year);
int UtcDaysInYear(std::int64_t year);
// Days from 1970-01-01 to year-month-day (month 1 … 12).
std::int64_t UtcDaysFromCivil(std::int64_t year, unsigned month, unsigned day);

struct UtcFields {
    int year = 1970;
    int dayOfYear = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::uint32_t millisecondsToday = 0;
};

// Fields of milliseconds since 1970.
UtcFields UtcFieldsOf(std::int64_t msSince1970);
// Seconds since 1970 of the fields (day of year 1 … 366), clamped to int32.
std::int32_t UtcSecondsOf(int year, int dayOfYear, int hour, int minute, int second);

} // namespace nerivade
