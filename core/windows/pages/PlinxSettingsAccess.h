#pragma once
// The fields of sonar 0 that the "Plinx Options" page edits, behind a small
// interface so that each program's sonar interface can serve the page.

#include <array>
#include <cstdint>

namespace vantu {

class PlinxSettingsAccess {
public:
    static constexpr int Channels = 8;
    struct Fields {
        std::int32_t SpecialOptions = 0; // the input multiplexer word
        float OverallPulsePower = 0;
        std::array<float, Channels> ADCGain{};
        std::array<std::int32_t, Channels> Enable{};
        std::int32_t InputChannels = 0;
        bool operator==(const Fields&) const = default;
    };

    virtual ~PlinxSettingsAccess() = default;
    virtual Fields GetPlinxFields() = 0;
    // Stores the fields (the sonar hears of what changed).
    virtual void SetPlinxFields(const Fields& fields) = 0;
    virtual int GetSettingsChangeCount() = 0;
};

} // namespace vantu
