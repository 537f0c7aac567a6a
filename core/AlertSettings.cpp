/*
 * Moves the warning limits and switches between an AlertSettings record and section "Status" of
 * the application profile. Load and Save each open the section for themselves and use the same key
 * strings, which is what lets a saved value be found again. Load then sets a few switches by rule
 * instead of from the profile. Neither method touches ChangeCounter, so the code that shares the
 * record has to count the change itself.
 */
#include "core/AlertSettings.h"

#include "core/SettingsSection.h"

namespace nerivade {

void AlertSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "Status");
    // The last argument is the fallback for a missing key. A record that was only constructed
    // holds 0 here, so the 10 m limit appears only through Load.
    AltitudeWarningLevel = SettingsReadFloat(s, "AltitudeWarningLevel", 10.0f);
    AltitudeWarningEnable = SettingsReadInt(s, "AltitudeWarningEnable", 0);
    AltitudeWarningAudibleEnable = SettingsReadInt(s, "AltitudeWarningAudibleEnable", 0);
    DepthWarningLevel = SettingsReadFloat(s, "DepthWarningLevel", 0.0f);
    DepthWarningEnable = SettingsReadInt(s, "DepthWarningEnable", 0);
    DepthWarningAudibleEnable = SettingsReadInt(s, "DepthWarningAudibleEnable", 0);
    RollWarningLevel = SettingsReadFloat(s, "RollWarningLevel", 0.0f);
    RollWarningEnable = SettingsReadInt(s, "RollWarningEnable", 0);
    RollWarningAudibleEnable = SettingsReadInt(s, "RollWarningAudibleEnable", 0);
    PitchWarningLevel = SettingsReadFloat(s, "PitchWarningLevel", 0.0f);
    PitchWarningEnable = SettingsReadInt(s, "PitchWarningEnable", 0);
    // This key begins with a small p, unlike its neighbours. Save spells it the same way, and the
    // two must change together.
    PitchWarningAudibleEnable = SettingsReadInt(s, "pitchWarningAudibleEnable", 0);
    TemperatureWarningLevel = SettingsReadFloat(s, "TemperatureWarningLevel", 0.0f);
    TemperatureWarningEnable = SettingsReadInt(s, "TemperatureWarningEnable", 0);
    TemperatureWarningEnable = 0; // the operator switches it on for each run
    TemperatureWarningAudibleEnable = SettingsReadInt(s, "TemperatureWarningAudibleEnable", 0);
    MinDiskFree = SettingsReadInt(s, "MinDiskFree", 100);
    // These two have no key, so each Load overwrites whatever the caller had set.
    DiskWarningEnable = 1;
    NavigationWarningEnable = 1;
}

void AlertSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "Status");
    SettingsWriteFloat(s, "AltitudeWarningLevel", AltitudeWarningLevel);
    SettingsWriteInt(s, "AltitudeWarningEnable", AltitudeWarningEnable);
    SettingsWriteInt(s, "AltitudeWarningAudibleEnable", AltitudeWarningAudibleEnable);
    SettingsWriteFloat(s, "DepthWarningLevel", DepthWarningLevel);
    SettingsWriteInt(s, "DepthWarningEnable", DepthWarningEnable);
    SettingsWriteInt(s, "DepthWarningAudibleEnable", DepthWarningAudibleEnable);
    SettingsWriteFloat(s, "RollWarningLevel", RollWarningLevel);
    SettingsWriteInt(s, "RollWarningEnable", RollWarningEnable);
    SettingsWriteInt(s, "RollWarningAudibleEnable", RollWarningAudibleEnable);
    SettingsWriteFloat(s, "PitchWarningLevel", PitchWarningLevel);
    SettingsWriteInt(s, "PitchWarningEnable", PitchWarningEnable);
    SettingsWriteInt(s, "pitchWarningAudibleEnable", PitchWarningAudibleEnable);
    SettingsWriteFloat(s, "TemperatureWarningLevel", TemperatureWarningLevel);
    // Whatever is written here, the next Load still ends with this switch at 0.
    SettingsWriteInt(s, "TemperatureWarningEnable", TemperatureWarningEnable);
    SettingsWriteInt(s, "TemperatureWarningAudibleEnable", TemperatureWarningAudibleEnable);
    SettingsWriteInt(s, "MinDiskFree", MinDiskFree);
}

} // namespace nerivade
