/*
 * Moves the in-bottle recording settings to and from their section; missing keys load as an empty
 * file name, both enables off and Flags 1.
 */
#include "vantu/SonarStorageSettings.h"

#include "core/SettingsSection.h"

namespace vantu {

using namespace nerivade;

void SonarStorageSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarStorage");
    // The cut to 59 characters happens here only; Save writes the name at its full length.
    RecordFile = std::string(SettingsReadString(s, "RecordFile", "")).substr(0, RecordFileMax);
    MasterEnable = SettingsReadInt(s, "MasterEnable", 0);
    PlaybackEnable = SettingsReadInt(s, "PlaybackEnable", 0);
    Flags = SettingsReadInt(s, "Flags", 1);
}

void SonarStorageSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarStorage");
    SettingsWriteInt(s, "MasterEnable", MasterEnable);
    SettingsWriteInt(s, "PlaybackEnable", PlaybackEnable);
    SettingsWriteString(s, "RecordFile", RecordFile);
    SettingsWriteInt(s, "Flags", Flags);
}

} // namespace vantu
