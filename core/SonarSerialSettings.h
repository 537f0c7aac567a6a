#pragma once
// The sonar's serial sensor channels (section "SonarSerial"): which of its
// serial inputs carry pitch and roll, pressure and altitude, and whether the
// slow analogue inputs and raw serial input are on. 24 bytes as the pages and
// the topside link exchange it.

#include <array>
#include <cstdint>
#include <span>

namespace nerivade {

struct SonarSerialSettings {
    static constexpr std::size_t Size = 24;

    // Not stored; each change asks the sonar to reset its pitch and roll
    // sensor (message 2021).
    std::int32_t Request2021Count = 0;
    std::int32_t PitchRollChannel = 3;
    std::int32_t PressureChannel = 2;
    std::int32_t EnableLowRateAnalogInputs = 1;
    std::int32_t AltitudeChannel = 4;
    std::int32_t RawInput = 1;

    bool operator==(const SonarSerialSettings&) const = default;

    std::array<std::uint8_t, Size> ToBytes() const;
    // False (and *this untouched) when fewer than Size bytes are given.
    bool FromBytes(std::span<const std::uint8_t> bytes);

    // Section "SonarSerial" of the current settings file; the first word is
    // 0 after a load and never stored.
    void Load();
    void Save() const;
};

} // namespace nerivade
