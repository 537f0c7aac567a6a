#pragma once
// The status processor's picture of the sonar, handed out whole as a copy:
// per input channel the last ping, signal peak, gain and sample rate, the
// ping gaps, the custom header values, the short texts of the last refresh,
// the sensors and the last CTD block and mark.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace vantu {

struct SonarStatusSnapshot {
    static constexpr int Channels = 63;
    static constexpr std::size_t TextMax = 79;
    static constexpr std::size_t MarkTextMax = 31;
    static constexpr std::size_t CtdBytes = 64;

    std::array<std::uint32_t, Channels> PingNumber{};
    std::array<std::int32_t, Channels> ADCMax{};
    std::array<std::int32_t, Channels> ADCGain{};
    std::array<float, Channels> SampleRate{};
    // UTC time of day minus the ping's "Milliseconds Today" (latency display).
    std::array<std::int32_t, Channels> LatencyMs{};
    std::int32_t GapCount = 0;
    std::array<std::int32_t, 8> CustomValue{};
    std::string PositionText;
    std::string TimeText;
    std::string SpeedText;
    std::string AttitudeText;
    std::array<std::int32_t, 8> Analog{};
    std::int32_t PressurePSI1000 = 0;
    std::int32_t SoundSpeed = 0;        // m/s
    std::int32_t DepthmM = 0;
    std::int32_t Temperature10 = 0;
    std::int32_t BottleTemperature10 = 0;
    std::int32_t AltitudemM = 0;
    // Body of the last sensor message with a pressure: pressure, temperature,
    // salinity, flags, conductivity, sound speed (mm/s), each x 1000.
    std::array<std::uint8_t, CtdBytes> Ctd{};
    std::int32_t CtdCount = 0;
    std::int32_t MarkNumber = 0;
    std::string MarkText;

    enum CtdField { CtdPressure = 0, CtdTemperature = 1, CtdSalinity = 2, CtdFlags = 3, CtdConductivity = 4, CtdSoundSpeed = 5 };
    std::int32_t CtdValue(CtdField f) const
    {
        std::int32_t v;
        std::memcpy(&v, Ctd.data() + static_cast<std::size_t>(f) * 4, 4);
        return v;
    }
};

} // namespace vantu
