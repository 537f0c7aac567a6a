/*
 * Converts between calendar fields and counts from 1970 in integer arithmetic, without stored
 * state. UtcDaysFromCivil is the base: UtcFieldsOf finds the year with it, and UtcSecondsOf adds
 * the time of day to it.
 */
#include "core/UtcCalendar.h"

#include <algorithm>
#include <limits>

namespace nerivade {

bool UtcIsLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int UtcDaysInYear(std::int64_t y) { return UtcIsLeapYear(y) ? 366 : 365; }

std::int64_t UtcDaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years run from March here, so the leap day comes last. 1970-01-01 becomes year 1969, era 4,
    // doy 306 and doe 135080, which gives day 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

UtcFields UtcFieldsOf(std::int64_t msSince1970)
{
    UtcFields f;
    std::int64_t days = msSince1970 / 86400000;
    std::int64_t msDay = msSince1970 % 86400000;
    // Division truncates toward zero, so -1 ms needs moving to day -1 with 86399999 ms.
    if (msDay < 0) {
        msDay += 86400000;
        --days;
    }
    // Dividing by 366 gives a guess near the year; the loops correct it either way.
    std::int64_t y = 1970 + days / 366;
    while (UtcDaysFromCivil(y + 1, 1, 1) <= days)
        ++y;
    while (UtcDaysFromCivil(y, 1, 1) > days)
        --y;
    f.year = static_cast<int>(y);
    f.dayOfYear = static_cast<int>(days - UtcDaysFromCivil(y, 1, 1)) + 1;
    f.millisecondsToday = static_cast<std::uint32_t>(msDay);
    f.hour = static_cast<int>(msDay / 3600000);
    f.minute = static_cast<int>(msDay % 3600000 / 60000);
    f.second = static_cast<int>(msDay % 60000 / 1000);
    return f;
}

std::int32_t UtcSecondsOf(int year, int dayOfYear, int hour, int minute, int second)
{
    // Summed in 64 bits, so a year such as 2040 reaches the clamp without overflowing.
    const std::int64_t t = (UtcDaysFromCivil(year, 1, 1) + dayOfYear - 1) * 86400 + std::int64_t{hour} * 3600
        + std::int64_t{minute} * 60 + second;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace nerivade
