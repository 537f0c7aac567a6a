#pragma once
// What the sonar controller and its command sender use of the program's
// higher modules: the system type, the water sound speed, the expected
// system configuration, a few application flags and the bathymetric array
// store. The program implements it over those modules and registers it at
// start-up; every operation has a neutral answer, so a module that is absent
// simply contributes nothing.

#include <span>
#include <cstdint>

namespace nerivade {

class SonarControlHost {
public:
    virtual ~SonarControlHost() = default;

    virtual int SystemType() const { return 0; }
    // Metres per second.
    virtual float WaterSoundSpeed() const { return 1500.0f; }
    // The expected system configuration is rebuilt from the live settings.
    virtual void RefreshExpectedConfiguration() {}
    // The link reconnected: the next system configuration reply is checked
    // again and the fish-out-of-water warning may show again.
    virtual void ClearSystemChecked() {}
    virtual void ClearFishOutOfWaterAcknowledgement() {}
    // The application-wide single-pulse flag of the two-pulse systems.
    virtual void SetSinglePulse(int /*on*/) {}
    // The bathymetric array store takes a whole type-1009 or type-1011
    // message (16-byte header and payload); true when accepted.
    virtual bool AcceptArrayInformation(std::span<const std::uint8_t> /*message*/) { return false; }
    virtual bool AcceptArrayCalibration(std::span<const std::uint8_t> /*message*/) { return false; }
};

} // namespace nerivade
