/*
 * Moves the storage settings between memory and the "Storage" section of the application profile.
 * Load and Save use the same key names, so a renamed key must change in both. The round trip is
 * deliberately uneven: the record mode, playback mode and format are written but come back as
 * fixed values, and the XTF members are neither read nor written.
 */
#include "subbottom/StorageSettings.h"

#include "core/SettingsSection.h"

namespace subbottom {

using namespace nerivade;

void StorageSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "Storage");
    (void)SettingsReadInt(s, "RecordMode", RecordStopped);
    (void)SettingsReadInt(s, "PlaybackMode", PlaybackStopped);
    // The two modes just read are discarded and StorageFormat is not read, so a profile saved
    // while recording QDX with XTF still loads as stopped and QdxOnly.
    RecordMode = RecordStopped;
    PlaybackMode = PlaybackStopped;
    StorageFormat = QdxOnly;
    RecordDir = SettingsReadString(s, "RecordDir", "C:");
    PlaybackDir = SettingsReadString(s, "PlaybackDir", "C:");
    RecordFile = SettingsReadString(s, "RecordFile", "SonarData");
    // In megabytes. After the check below the value lies in 0 to 2000: both 2500 and -1 become
    // 2000. The fallback of 200 differs from the member's initial 100, which holds only until Load
    // runs.
    MaxRecordSize = SettingsReadInt(s, "MaxRecordSize", 200);
    // 0 is the operator's "never split" and is kept.
    if (MaxRecordSize > MaxRecordSizeLimit || MaxRecordSize < 0)
        MaxRecordSize = MaxRecordSizeLimit;
    SegyRecordFloatOption = SettingsReadInt(s, "SegyRecordFloatOption", 3);
    SegyRecordAsciiOption = SettingsReadInt(s, "SegyRecordAsciiOption", 1);
    PlaybackFile = SettingsReadString(s, "PlaybackFile", "SonarData");
    PlaybackRate = SettingsReadInt(s, "PlaybackRate", 1000);
    // Keeps the rate at one message per second or more after a load, although a freshly built
    // struct holds 0.
    if (PlaybackRate < 1)
        PlaybackRate = 1;
    Diagnostics = SettingsReadInt(s, "Diagnostics", 0);
    ReparsePitch = SettingsReadInt(s, "ReparsePitch", 1);
    ReparseNav = SettingsReadInt(s, "ReparseNav", 1);
    ReparseAnalogIO = SettingsReadInt(s, "ReparseAnalogIO", 1);
    ReparsePressure = SettingsReadInt(s, "ReparsePressure", 1);
    Flags = SettingsReadInt(s, "Flags", 0);
    MarkFileStart = SettingsReadInt(s, "MarkFileStart", 0);
    AcquireMode = SettingsReadInt(s, "AcquireMode", 0);
}

void StorageSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "Storage");
    SettingsWriteString(s, "RecordDir", RecordDir);
    SettingsWriteString(s, "PlaybackDir", PlaybackDir);
    SettingsWriteString(s, "RecordFile", RecordFile);
    SettingsWriteString(s, "PlaybackFile", PlaybackFile);
    // A new integer setting needs a row here and a matching read in Load, or it will not survive a
    // restart.
    const std::pair<const char*, std::int32_t> numbers[] = {
        {"RecordMode", RecordMode},
        {"PlaybackMode", PlaybackMode},
        {"Diagnostics", Diagnostics},
        {"PlaybackRate", PlaybackRate},
        {"StorageFormat", StorageFormat},
        {"MaxRecordSize", MaxRecordSize},
        {"ReparseAnalogIO", ReparseAnalogIO},
        {"ReparsePitch", ReparsePitch},
        {"ReparsePressure", ReparsePressure},
        {"ReparseNav", ReparseNav},
        {"MarkFileStart", MarkFileStart},
        {"AcquireMode", AcquireMode},
        {"Flags", Flags},
        {"SegyRecordAsciiOption", SegyRecordAsciiOption},
        {"SegyRecordFloatOption", SegyRecordFloatOption},
    };
    for (const auto& [key, value] : numbers)
        SettingsWriteInt(s, key, value);
}

} // namespace subbottom
