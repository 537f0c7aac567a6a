/*
 * Moves one slot's record between the settings file and memory and bends it to the system type.
 * Load resets the record, reads the slot's section and its twelve channel sections, and runs
 * ApplySystemTypeOverrides last, so the type's rules win over the file. Save writes the record as
 * it stands, overrides included. Run-time fields such as RemoteRecord and StatusRequest are reset
 * by Load and not written.
 */
#include "core/SubsystemSettings.h"

#include "core/SettingsSection.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace nerivade {
namespace {

void OpenSlot(SettingsSection& s, int slot)
{
    char name[32];
    std::snprintf(name, sizeof name, "SBSonar%d", slot);
    SettingsOpenSection(s, name);
}

void OpenChannel(SettingsSection& s, int slot, int channel)
{
    char name[32];
    std::snprintf(name, sizeof name, "SBSonar%d_%d", slot, channel);
    SettingsOpenSection(s, name);
}

// Cuts to maxLength, the limit Save applies too, so a long name reads back as it was written.
std::string ReadText(SettingsSection& s, const char* key, const char* defaultText, std::size_t maxLength)
{
    std::string text = SettingsReadString(s, key, defaultText);
    if (text.size() > maxLength)
        text.resize(maxLength);
    return text;
}

bool OneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Bathymetric installations: which side of the swath the type serves.
int BathymetricSide(int systemType)
{
    if (OneOf(systemType, {41, 43, 45, 50}))
        return 1;
    if (OneOf(systemType, {42, 44, 46, 51}))
        return 2;
    // Load turns 1 into CouplingMode 20 and 2 into 21; with 0 the file decides. Types 52 and 53
    // share the override branch of the types above but get 0 here.
    return 0;
}

} // namespace

SubsystemSettings::SubsystemSettings()
{
    // The arrays have no initialisers in the class; left unfilled, comparing two records would
    // read indeterminate values.
    ADCGain.fill(-1.0f);
    AnalogGain.fill(-1);
    PulsePower.fill(-1.0f);
    AGC.fill(-1);
    Enable.fill(-1);
}

// Load does not consult this list, so adding a type here changes neither its overrides nor its
// CouplingMode.
bool SubsystemSettings::IsCoupledSystemType(int systemType)
{
    return OneOf(systemType, {13, 18, 20, 22, 26, 28, 30, 32, 34, 41, 42, 43, 44, 45, 46, 47, 50, 51});
}

void SubsystemSettings::Load(int slot, int systemType)
{
    *this = SubsystemSettings();
    SettingsSection s;
    OpenSlot(s, slot);
    EnableControl = SettingsReadInt(s, "EnableControl", 1);

    PulseClassLimitA = 0;
    PulseClassLimitB = (systemType == 1 || systemType == 10) ? 0 : 1;
    PulseReselect = 1;
    const int side = BathymetricSide(systemType);

    SubSystem = SettingsReadInt(s, "SubSystem", slot == 0 ? 0 : slot == 1 ? 20 : 21);
    ADCDelay = SettingsReadFloat(s, "ADCDelay", 0.0f);
    ADCDepth = SettingsReadFloat(s, "ADCDepth", 0.0f);
    couplingDecimator = SettingsReadInt(s, "couplingDecimator", 1);
    // With RangeOrRate at its default of 1 this means a range of 100 m.
    PingRate = SettingsReadFloat(s, "PingRate", 100.0f);
    TVG = SettingsReadInt(s, "TVG", 1);
    SonarOn = 0; // transmission never starts from a file
    Reserved2 = 0;
    RangeOrRate = SettingsReadInt(s, "RangeOrRate", 1);
    Pulse = SettingsReadString(s, "Pulse", " ");
    AlternatePulse = SettingsReadString(s, "AlternatePulse", " ");
    DataType = SettingsReadInt(s, "DataType", 0);
    Trigger = SettingsReadInt(s, "Trigger", 0);
    DirectPath = SettingsReadInt(s, "DirectPath", 0);

    // Only slot 1 holds these coupling settings. A bathymetric type fixes the mode; otherwise the
    // file's value must be 20, 21 or 257, and type 28 refuses 257. Anything else, 0 for example,
    // becomes 21.
    if (slot == 1) {
        if (side == 1) {
            CouplingMode = 20;
        } else if (side == 2) {
            CouplingMode = 21;
        } else {
            CouplingMode = SettingsReadInt(s, "CouplingMode", 21);
            if (!OneOf(CouplingMode, {20, 21, 257}) || (systemType == 28 && CouplingMode == 257))
                CouplingMode = 21;
        }
        ExternalCouplingDelay = std::clamp(SettingsReadInt(s, "ExternalCouplingDelay", 0), 0, 4000);
        // A decimator of 0 in the file becomes 1, and 5000 becomes 1000.
        InternalCouplingDecimator = std::clamp(SettingsReadInt(s, "InternalCouplingDecimator", 1), 1, 1000);
        ExternalCouplingDecimator = std::clamp(SettingsReadInt(s, "ExternalCouplingDecimator", 1), 1, 1000);
    } else {
        CouplingMode = 0;
    }

    CouplingSystem = SettingsReadInt(s, "CouplingSystem", 0);
    CouplingDelay = SettingsReadInt(s, "CouplingDelay", 0);
    Transducers = SettingsReadInt(s, "Transducers", slot == 0 ? 1 : 2);
    InputChannels = SettingsReadInt(s, "InputChannels", slot == 0 ? 1 : 2);
    // The status processor adds the message's channel to this: by default slot 1 starts at 2, so
    // its channel 1 is input channel 3. With two channels each, the slots do not overlap.
    SubsystemChannelOffset = SettingsReadInt(s, "SubsystemChannelOffset", 2 * slot);
    OverallPulsePower = SettingsReadFloat(s, "OverallPulsePower", 100.0f);
    CalibrationOffset = SettingsReadFloat(s, "CalibrationOffset", 20.0f);
    CalibrationRegion = SettingsReadFloat(s, "CalibrationRegion", 10.0f);
    RemoteBaseName = ReadText(s, "RemoteBaseName", "D:\\data\\", RemoteNameMax);
    RemoteFileName = ReadText(s, "RemoteFileName", "", RemoteNameMax);
    PulseMode = SettingsReadInt(s, "PulseMode", 0);
    StatusRequest = 0;
    RemoteRecord = 0;
    manualPulseOverride = SettingsReadInt(s, "manualPulseOverride", 0);
    const float retardation = SettingsReadFloat(s, "FurtherRetardation", 1.0f);
    // Only 0.25 to 1 is taken, giving factors from 4 down to 1: 0.5 becomes 2. For any other
    // value, 0 included, the factor keeps the 1 of the reset and no division takes place.
    if (retardation >= 0.25f && retardation <= 1.0f)
        RetardationFactor = 1.0f / retardation;
    Frequency = SettingsReadInt(s, "Frequency", 0);
    Reserved1 = 0;
    FreqMask = SettingsReadInt(s, "FreqMask", 0);
    Responder = SettingsReadInt(s, "Responder", 0);

    for (int c = 0; c < Channels; ++c) {
        SettingsSection ch;
        OpenChannel(ch, slot, c);
        const auto i = static_cast<std::size_t>(c);
        PulsePower[i] = SettingsReadFloat(ch, "PulsePower", 100.0f);
        ADCGain[i] = SettingsReadFloat(ch, "ADCGain", 32.0f);
        AGC[i] = SettingsReadInt(ch, "AGC", 1);
        Enable[i] = SettingsReadInt(ch, "Enable", 1);
        AnalogGain[i] = SettingsReadInt(ch, "AnalogGain", 0);
    }

    ApplySystemTypeOverrides(slot, systemType);
}

// Handles one slot per call. A type that no branch lists keeps what Load read, and its Installed
// stays 0, since Load does not take that field from the file.
void SubsystemSettings::ApplySystemTypeOverrides(int slot, int systemType)
{
    // DataType is left alone here; the branches that need it 0 set it themselves.
    auto off = [this] {
        Installed = 0;
        EnableControl = 0;
    };
    // EnableControl is left alone, so the file's choice holds unless the branch also sets it to 1.
    auto on = [this] {
        Installed = 1;
        DataType = 0;
    };
    // Channels 0 and 1 only; the other ten keep the file's values. The same goes for agc.
    auto power = [this] { PulsePower[0] = PulsePower[1] = 100.0f; };
    auto agc = [this](int v) { AGC[0] = AGC[1] = v; };

    const int t = systemType;
    if (t == 0) {
        off();
        DataType = 0;
    } else if (OneOf(t, {1, 10})) {
        // Only slot 1 is installed for these types; whether it is controlled stays with the file.
        if (slot == 1) {
            on();
            power();
            agc(1);
        } else {
            off();
        }
    } else if (OneOf(t, {27, 33})) {
        // Set ahead of the slot test, so the file's PulseMode is overruled in all three slots.
        PulseMode = 0;
        if (slot == 1) {
            on();
            power();
            agc(1);
            manualPulseOverride = 0;
        } else {
            off();
        }
    } else if (OneOf(t, {12, 16, 18, 30})) {
        PulseMode = 0;
        if (slot == 1) {
            on();
            power();
        } else {
            off();
        }
    } else if (OneOf(t, {4, 13, 14, 15, 20, 22, 28, 32, 37, 38, 39, 40})) {
        PulseMode = 0;
        if (slot == 0) {
            off();
        } else {
            // Slots 1 and 2 are both controlled, whatever the file says.
            EnableControl = 1;
            on();
            power();
            agc(1);
        }
    } else if (OneOf(t, {26, 34, 47})) {
        PulseMode = 0;
        if (slot == 0) {
            off();
        } else {
            EnableControl = 1;
            on();
            power();
            // The two slots differ in this group: AGC is 0 in slot 1 and 1 in slot 2.
            agc(slot == 1 ? 0 : 1);
        }
    } else if (OneOf(t, {41, 42, 43, 44, 45, 46, 50, 51, 52, 53})) {
        PulseMode = 0;
        if (slot == 0) {
            off();
        } else {
            EnableControl = 1;
            on();
            power();
            agc(1);
            manualPulseOverride = 0;
        }
    } else if (OneOf(t, {5, 17, 19, 48, 49})) {
        // One controlled subsystem; 17 and 19 also fix its receiver and ping.
        if (slot == 0) {
            if (OneOf(t, {17, 19})) {
                ADCDepth = 100.0f;
                ADCGain[0] = 1.0f;
                AGC[0] = 0;
                // RangeOrRate becomes 0 below, so this is 6 pings per second and not a range.
                PingRate = 6.0f;
                Trigger = 0;
            }
            OverallPulsePower = 100.0f;
            PulsePower[0] = 100.0f;
            RangeOrRate = 0;
            DataType = 1;
            EnableControl = 1;
            Installed = 1;
        } else {
            off();
            DataType = 0;
        }
    } else if (t == 29) {
        // The slot counts as installed, yet the program does not send its settings.
        Installed = 1;
        DataType = 0;
        EnableControl = 0;
    }
}

void SubsystemSettings::Save(int slot) const
{
    SettingsSection s;
    OpenSlot(s, slot);
    SettingsWriteInt(s, "Transducers", Transducers);
    SettingsWriteInt(s, "InputChannels", InputChannels);
    SettingsWriteInt(s, "SubsystemChannelOffset", SubsystemChannelOffset);
    SettingsWriteInt(s, "EnableControl", EnableControl);
    SettingsWriteInt(s, "SubSystem", SubSystem);
    SettingsWriteFloat(s, "ADCDelay", ADCDelay);
    SettingsWriteFloat(s, "ADCDepth", ADCDepth);
    SettingsWriteInt(s, "CouplingDecimator", couplingDecimator);
    SettingsWriteFloat(s, "PingRate", PingRate);
    SettingsWriteInt(s, "TVG", TVG);
    SettingsWriteInt(s, "RangeOrRate", RangeOrRate);
    SettingsWriteInt(s, "SonarOn", SonarOn);
    SettingsWriteString(s, "Pulse", Pulse);
    SettingsWriteString(s, "AlternatePulse", AlternatePulse);
    SettingsWriteInt(s, "DataType", DataType);
    SettingsWriteInt(s, "Trigger", Trigger);
    SettingsWriteInt(s, "DirectPath", DirectPath);
    // After Load the other slots hold mode 0 and -1 in the remaining three fields, and Load does
    // not read these keys for them.
    if (slot == 1) {
        SettingsWriteInt(s, "CouplingMode", CouplingMode);
        SettingsWriteInt(s, "InternalCouplingDecimator", InternalCouplingDecimator);
        SettingsWriteInt(s, "ExternalCouplingDecimator", ExternalCouplingDecimator);
        SettingsWriteInt(s, "ExternalCouplingDelay", ExternalCouplingDelay);
    }
    SettingsWriteInt(s, "CouplingSystem", CouplingSystem);
    SettingsWriteInt(s, "CouplingDelay", CouplingDelay);
    SettingsWriteFloat(s, "OverallPulsePower", OverallPulsePower);
    SettingsWriteFloat(s, "CalibrationOffset", CalibrationOffset);
    SettingsWriteFloat(s, "CalibrationRegion", CalibrationRegion);
    SettingsWriteString(s, "RemoteBaseName", RemoteBaseName.substr(0, RemoteNameMax));
    SettingsWriteString(s, "RemoteFileName", RemoteFileName.substr(0, RemoteNameMax));
    SettingsWriteInt(s, "manualPulseOverride", manualPulseOverride);
    // Writes the reciprocal, the form Load expects: 2 goes out as 0.5. The test also keeps 0 out
    // of the division.
    if (RetardationFactor >= 1.0f)
        SettingsWriteFloat(s, "FurtherRetardation", 1.0f / RetardationFactor);
    SettingsWriteInt(s, "PulseMode", PulseMode);
    SettingsWriteInt(s, "Frequency", Frequency);
    SettingsWriteInt(s, "FreqMask", FreqMask);
    SettingsWriteInt(s, "Responder", Responder);

    // All twelve channels are written, however many InputChannels names.
    for (int c = 0; c < Channels; ++c) {
        SettingsSection ch;
        OpenChannel(ch, slot, c);
        const auto i = static_cast<std::size_t>(c);
        SettingsWriteFloat(ch, "PulsePower", PulsePower[i]);
        SettingsWriteFloat(ch, "ADCGain", ADCGain[i]);
        SettingsWriteInt(ch, "AGC", AGC[i]);
        SettingsWriteInt(ch, "Enable", Enable[i]);
        SettingsWriteInt(ch, "AnalogGain", AnalogGain[i]);
    }
}

} // namespace nerivade
