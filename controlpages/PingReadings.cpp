/*
 * Stores the latest reading per meter or band; a value or index that fails its test leaves the
 * earlier reading in place.
 */
#include "controlpages/PingReadings.h"

namespace nerivade {

void PingReadings::SetSignalLevel(int value, int meter)
{
    if (value >= 0 && value <= 32767 && In(meter, meters_))
        meters_[static_cast<std::size_t>(meter)] = value;
}

void PingReadings::SetFrequencies(float start, float end, int band)
{
    // Testing `start_` covers `end_` too, as the constructor sizes both alike; the pair is stored
    // whole or not at all.
    if (start >= 0 && end >= 0 && In(band, start_)) {
        start_[static_cast<std::size_t>(band)] = start;
        end_[static_cast<std::size_t>(band)] = end;
    }
}

void PingReadings::SetPulseCount(int count, int band)
{
    if (count >= 0 && count <= 4 && In(band, pulses_))
        pulses_[static_cast<std::size_t>(band)] = count;
}

void PingReadings::SetPulseDuration(float ms, int band)
{
    if (ms >= 0 && In(band, duration_))
        duration_[static_cast<std::size_t>(band)] = ms;
}

}  // namespace nerivade
