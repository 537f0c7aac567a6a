/*
 * Carries six 32-bit words between the struct, a 24-byte little-endian block and the settings
 * section. ToBytes and FromBytes mirror each other, so the order of the words array and the read
 * offsets must change together. Load and Save likewise share their key names, while the first word
 * travels only in the block.
 */
#include "core/SonarSerialSettings.h"

#include "core/LittleEndian.h"
#include "core/SettingsSection.h"

namespace nerivade {

std::array<std::uint8_t, SonarSerialSettings::Size> SonarSerialSettings::ToBytes() const
{
    std::array<std::uint8_t, Size> out{};
    const std::int32_t words[] = {Request2021Count, PitchRollChannel, PressureChannel,
                                  EnableLowRateAnalogInputs, AltitudeChannel, RawInput};
    // Catches a word added without a new Size; the loop's count of 6 is not covered and must
    // follow by hand.
    static_assert(sizeof words == Size);
    for (std::size_t i = 0; i < 6; ++i)
        LeWriteI32(out, 4 * i, words[i]);
    return out;
}

bool SonarSerialSettings::FromBytes(std::span<const std::uint8_t> bytes)
{
    // Checked before the first assignment, so short input changes nothing; bytes past the 24th are
    // ignored.
    if (bytes.size() < Size)
        return false;
    Request2021Count = LeReadI32(bytes, 0);
    PitchRollChannel = LeReadI32(bytes, 4);
    PressureChannel = LeReadI32(bytes, 8);
    EnableLowRateAnalogInputs = LeReadI32(bytes, 12);
    AltitudeChannel = LeReadI32(bytes, 16);
    RawInput = LeReadI32(bytes, 20);
    return true;
}

void SonarSerialSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarSerial");
    Request2021Count = 0;
    // The numbers given here and below equal the header's member initialisers; change both
    // together.
    PitchRollChannel = SettingsReadInt(s, "PitchRollChannel", 3);
    PressureChannel = SettingsReadInt(s, "PressureChannel", 2);
    EnableLowRateAnalogInputs = SettingsReadInt(s, "EnableLowRateAnalogInputs", 1);
    AltitudeChannel = SettingsReadInt(s, "AltitudeChannel", 4);
    RawInput = SettingsReadInt(s, "RawInput", 1);
}

void SonarSerialSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarSerial");
    SettingsWriteInt(s, "PitchRollChannel", PitchRollChannel);
    SettingsWriteInt(s, "PressureChannel", PressureChannel);
    SettingsWriteInt(s, "EnableLowRateAnalogInputs", EnableLowRateAnalogInputs);
    SettingsWriteInt(s, "AltitudeChannel", AltitudeChannel);
    SettingsWriteInt(s, "RawInput", RawInput);
}

} // namespace nerivade
