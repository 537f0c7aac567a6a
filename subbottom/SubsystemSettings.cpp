/*
 * Moves three groups of settings between memory and their sections of the settings store. Load
 * overwrites the fields, with the value given in the call as the default for a key. Some fields
 * are set to fixed values after reading, so a Save followed by a Load does not bring back the same
 * object in every case. Neither method checks numbers against a range; the two loaded texts are
 * cut to their maximum length.
 */
#include "subbottom/SubsystemSettings.h"

#include "core/SettingsSection.h"

#include <string>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr const char* Section = "SBSonar0";
// Channel 3 has the section "SBSonar0_3".
std::string ChannelSection(int j) { return std::string(Section) + "_" + std::to_string(j); }

} // namespace

// Reads the subsystem's own section first, then sets the start state, then goes through the
// channel sections. A new stored field needs a line here and one in Save with the same key.
void SubsystemSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, Section);
    EnableControl = SettingsReadInt(s, "EnableControl", 1);
    SubSystem = SettingsReadInt(s, "SubSystem", 0);
    ADCDelay = SettingsReadFloat(s, "ADCDelay", 0.0f);
    ADCDepth = SettingsReadFloat(s, "ADCDepth", 500.0f);
    ADCFrameDecimator = SettingsReadInt(s, "ADCFrameDecimator", 1);
    ADCPixelDecimator = SettingsReadInt(s, "ADCPixelDecimator", 1);
    CouplingDecimator = SettingsReadInt(s, "couplingDecimator", 1);
    ADCStorageDepth = SettingsReadFloat(s, "ADCStorageDepth", 500.0f);
    ADCStorageDelay = SettingsReadFloat(s, "ADCStorageDelay", 0.0f);
    EnableStorage = SettingsReadInt(s, "EnableStorage", 0);
    PingRate = SettingsReadFloat(s, "PingRate", 4.0f);
    SpecialOptions = SettingsReadInt(s, "SpecialOptions", 273);
    RangeOrRate = SettingsReadInt(s, "RangeOrRate", 0);
    Pulse = SettingsReadString(s, "Pulse", "");
    // Limits the pulse name to PulseMax characters, whatever length was stored.
    if (Pulse.size() > PulseMax)
        Pulse.resize(PulseMax);
    Trigger = SettingsReadInt(s, "Trigger", 0);
    CouplingSystem = SettingsReadInt(s, "CouplingSystem", 0);
    CouplingDelay = SettingsReadInt(s, "CouplingDelay", 0);
    Transducers = SettingsReadInt(s, "Transducers", 1);
    InputChannels = SettingsReadInt(s, "InputChannels", 1);
    SubsystemChannelOffset = SettingsReadInt(s, "SubsystemChannelOffset", 0);
    // The transmitter starts off and at full power whatever was saved.
    SonarOn = 0;
    DataType = 1;
    OverallPulsePower = 100.0f;
    ReflectionCoef = 0;
    for (int j = 0; j < Channels; ++j) {
        SettingsSection c;
        SettingsOpenSection(c, ChannelSection(j));
        const auto k = static_cast<std::size_t>(j);
        ADCGain[k] = SettingsReadInt(c, "ADCGain", 1);
        AGC[k] = SettingsReadInt(c, "AGC", 0);
        Enable[k] = SettingsReadInt(c, "Enable", 1);
        // Channel power follows the same rule as the overall power: the stored value is not read.
        PulsePower[k] = 100.0f;
    }
}

// Writes all fields but ReflectionCoef. SonarOn, DataType and the powers go out as well, although
// Load does not read them back: a stored SonarOn of 1 does not switch the sonar on at the next
// start.
void SubsystemSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, Section);
    SettingsWriteInt(s, "Transducers", Transducers);
    SettingsWriteInt(s, "InputChannels", InputChannels);
    SettingsWriteInt(s, "SubsystemChannelOffset", SubsystemChannelOffset);
    SettingsWriteInt(s, "EnableControl", EnableControl);
    SettingsWriteInt(s, "SubSystem", SubSystem);
    SettingsWriteFloat(s, "ADCDelay", ADCDelay);
    SettingsWriteFloat(s, "ADCDepth", ADCDepth);
    SettingsWriteInt(s, "ADCFrameDecimator", ADCFrameDecimator);
    SettingsWriteInt(s, "ADCPixelDecimator", ADCPixelDecimator);
    SettingsWriteInt(s, "CouplingDecimator", CouplingDecimator);
    SettingsWriteFloat(s, "ADCStorageDepth", ADCStorageDepth);
    SettingsWriteFloat(s, "ADCStorageDelay", ADCStorageDelay);
    SettingsWriteInt(s, "EnableStorage", EnableStorage);
    SettingsWriteFloat(s, "PingRate", PingRate);
    SettingsWriteInt(s, "RangeOrRate", RangeOrRate);
    SettingsWriteInt(s, "SpecialOptions", SpecialOptions);
    SettingsWriteInt(s, "SonarOn", SonarOn);
    SettingsWriteString(s, "Pulse", Pulse);
    SettingsWriteInt(s, "DataType", DataType);
    SettingsWriteInt(s, "Trigger", Trigger);
    SettingsWriteInt(s, "CouplingSystem", CouplingSystem);
    SettingsWriteInt(s, "CouplingDelay", CouplingDelay);
    SettingsWriteFloat(s, "OverallPulsePower", OverallPulsePower);
    for (int j = 0; j < Channels; ++j) {
        SettingsSection c;
        SettingsOpenSection(c, ChannelSection(j));
        const auto k = static_cast<std::size_t>(j);
        SettingsWriteFloat(c, "PulsePower", PulsePower[k]);
        SettingsWriteInt(c, "ADCGain", ADCGain[k]);
        SettingsWriteInt(c, "AGC", AGC[k]);
        SettingsWriteInt(c, "Enable", Enable[k]);
    }
}

void SonarSerialSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarSerial");
    // Reserved has no key. It is cleared here and left out of Save.
    Reserved = 0;
    PitchRollChannel = SettingsReadInt(s, "PitchRollChannel", 3);
    PressureChannel = SettingsReadInt(s, "PressureChannel", 2);
    EnableLowRateAnalogInputs = SettingsReadInt(s, "EnableLowRateAnalogInputs", 1);
    AltitudeChannel = SettingsReadInt(s, "AltitudeChannel", 4);
}

// Writes the four channel settings under the keys that Load reads.
void SonarSerialSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarSerial");
    SettingsWriteInt(s, "PitchRollChannel", PitchRollChannel);
    SettingsWriteInt(s, "PressureChannel", PressureChannel);
    SettingsWriteInt(s, "EnableLowRateAnalogInputs", EnableLowRateAnalogInputs);
    SettingsWriteInt(s, "AltitudeChannel", AltitudeChannel);
}

void SonarStorageSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarStorage");
    MasterEnable = SettingsReadInt(s, "MasterEnable", 0);
    PlaybackEnable = SettingsReadInt(s, "PlaybackEnable", 0);
    RecordFile = SettingsReadString(s, "RecordFile", "");
    // Save writes the name at whatever length it has; the limit of RecordFileMax characters is
    // applied here, on the way in.
    if (RecordFile.size() > RecordFileMax)
        RecordFile.resize(RecordFileMax);
}

// Uses the same three keys as Load, so these settings do survive a restart, unlike the sonar's on
// state.
void SonarStorageSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "SonarStorage");
    SettingsWriteInt(s, "MasterEnable", MasterEnable);
    SettingsWriteInt(s, "PlaybackEnable", PlaybackEnable);
    SettingsWriteString(s, "RecordFile", RecordFile);
}

} // namespace subbottom
