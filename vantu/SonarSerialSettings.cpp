/*
 * Moves the serial-sensor fields to and from their settings section; a missing key loads as the
 * struct's own default.
 */
#include "vantu/SonarSerialSettings.h"

#include "core/SettingsSection.h"

namespace vantu {

using namespace nerivade;

void SonarSerialSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarSerial");
    // The request count has no key, so a load puts it back to zero.
    CalibrationRequests = 0;
    PitchRollChannel = SettingsReadInt(s, "PitchRollChannel", 3);
    EnableLowRateAnalogInputs = SettingsReadInt(s, "EnableLowRateAnalogInputs", 1);
    Flags = SettingsReadInt(s, "Flags", 0);
}

void SonarSerialSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarSerial");
    SettingsWriteInt(s, "PitchRollChannel", PitchRollChannel);
    SettingsWriteInt(s, "EnableLowRateAnalogInputs", EnableLowRateAnalogInputs);
    SettingsWriteInt(s, "Flags", Flags);
}

} // namespace vantu
