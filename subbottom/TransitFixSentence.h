#pragma once
// The transit satellite fix sentence ("$--TRF"): time, date, position and
// the fix's status letter. The sub-bottom program takes it as a position
// and date source beside GGA, GLL and RMC.

#include "navigation/SensorBlock.h"

#include <cstdint>
#include <string_view>

namespace subbottom {

struct TransitFix {
    char status = 0; // 'A' valid
    nerivade::SentenceTimeOfDay time;
    int day = 0, month = 0, year = 0; // the full year (90..99 in the 1900s)
    std::int32_t latitudeUnits = 0, longitudeUnits = 0; // 1/10000 minute, unsigned
    char ns = 'N', ew = 'E';
};

// Reads the fields of a checked sentence body (the text after "$", without
// the checksum); false when it is not a TRF sentence or a field does not
// read (a time, date or angle out of range, an unknown hemisphere).
bool ParseTransitFix(std::string_view body, TransitFix& out);

} // namespace subbottom
