#include "subbottom/TransitFixSentence.h"

#include "navigation/SentenceFields.h"

namespace subbottom {

using namespace nerivade;

namespace {

// ddmmyy, two digits each; the year pivots as every date field's does.
bool ReadDate(std::string_view text, int& day, int& month, int& year)
{
    if (text.size() != 6)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    auto two = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    day = two(0);
    month = two(2);
    year = YearOfTwoDigits(two(4));
    return DateInRange(year, month, day);
}

} // namespace

bool ParseTransitFix(std::string_view body, TransitFix& out)
{
    SentenceFields f;
    f.Split(body);
    // Address, time, date, latitude, N/S, longitude, E/W, elevation,
    // iterations, Doppler intervals, update distance, satellite, status.
    if (f.Count() < 13 || f[0].size() != 5 || f[0].substr(2) != "TRF")
        return false;
    TransitFix t;
    if (!f.Time(1, t.time) || !TimeInRange(t.time) || !ReadDate(f[2], t.day, t.month, t.year) ||
        !f.NmeaAngle(3, 90, t.latitudeUnits) || !f.Char(4, t.ns) || !f.NmeaAngle(5, 180, t.longitudeUnits) ||
        !f.Char(6, t.ew) || !f.Char(12, t.status))
        return false;
    if ((t.ns != 'N' && t.ns != 'S') || (t.ew != 'E' && t.ew != 'W'))
        return false;
    out = t;
    return true;
}

} // namespace subbottom
