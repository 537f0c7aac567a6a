#pragma once
// The newest values of the sub-bottom data stream that the status lines,
// the printer and the pages show: per input channel statistics, the raw
// custom field values, the texts built from the newest ping, its sensor
// values, and the last event mark with its annotation. Readers always take
// a whole copy.

#include <array>
#include <cstdint>
#include <string>

namespace subbottom {

struct SonarStatusSnapshot {
    static constexpr int Channels = 63;
    static constexpr std::size_t AnnotationMax = 24;

    std::array<std::int32_t, Channels> PingNumber{};
    std::array<std::int32_t, Channels> ConverterPeak{};
    std::array<std::int32_t, Channels> ConverterGain{};
    std::array<float, Channels> SampleRate{};   // Hz
    std::array<float, Channels> PingInterval{}; // smoothed, ms
    std::int32_t MissedPings = 0;
    std::array<std::int32_t, 8> CustomValue{};
    std::string PositionText;
    std::string DateTimeText;
    std::string CourseSpeedText;
    std::string AttitudeText;
    std::int32_t StartFrequency = 0; // 10 Hz units
    std::int32_t EndFrequency = 0;
    std::int32_t SweepLength = 0; // ms
    std::int32_t PulseId = 0;
    std::int32_t Pressure = 0;    // PSI x 1000
    std::int32_t Depth = 0;       // mm
    std::int32_t Temperature = 0; // 0.1 degree C
    std::int32_t Altitude = 0;    // mm
    std::int32_t MarkNumber = 0;
    std::string MarkAnnotation;
    float KP = 0.0f;
};

} // namespace subbottom
