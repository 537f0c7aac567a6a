/*
 * Loads and saves the settings of one sonar subsystem, with a section for the subsystem itself and
 * a further one for each of its 16 channels. Loading gives each key a default, several of which
 * depend on the subsystem number, and resets the fields that describe the running state instead of
 * reading them. The quality-control settings use the subsystem's own section under key names of
 * their own, so the two types can be loaded and saved in either order.
 */
#include "vantu/SubsystemSettings.h"

#include "core/LittleEndian.h"
#include "core/SettingsSection.h"

#include <string>

namespace vantu {

using namespace nerivade;

namespace {

// Section(1) gives "SBSonar1" and Section(1, 3) gives "SBSonar1_3"; changing either form would cut
// existing settings files off from their values.
std::string Section(int n) { return "SBSonar" + std::to_string(n); }
std::string Section(int n, int j) { return Section(n) + "_" + std::to_string(j); }

} // namespace

// These three arrays have no initialiser in the class, so without the fills a new object would
// hold indeterminate values.
SubsystemSettings::SubsystemSettings()
{
    ADCGain.fill(1.0f);
    PulsePower.fill(100.0f);
    Enable.fill(1);
}

void SubsystemSettings::Load(int n)
{
    SettingsSection s;
    SettingsOpenSection(s, Section(n));
    // The default numbers for n = 0, 1, 2, 3 are 0, 20, 21 and 3.
    SubSystem = SettingsReadInt(s, "SubSystem", n == 1 ? 20 : n == 2 ? 21 : n);
    ADCDelay = SettingsReadFloat(s, "ADCDelay", 0);
    ADCDepth = SettingsReadFloat(s, "ADCDepth", 500.0f);
    WindowUnits = SettingsReadInt(s, "WindowUnits", 0);
    ADCFrameDecimator = SettingsReadInt(s, "ADCFrameDecimator", 1);
    ADCPixelDecimator = SettingsReadInt(s, "ADCPixelDecimator", 1);
    PingRate = SettingsReadFloat(s, "PingRate", 4.0f);
    // Subsystem 0 defaults to a single transducer and input, the others to a pair.
    Transducers = SettingsReadInt(s, "Transducers", n == 0 ? 1 : 2);
    InputChannels = SettingsReadInt(s, "InputChannels", n == 0 ? 1 : 2);
    // Two channel numbers are set aside per subsystem by default, giving offsets 0, 2, 4 and 6, so
    // that the channels of different subsystems do not collide.
    SubsystemChannelOffset = SettingsReadInt(s, "SubsystemChannelOffset", 2 * n);
    SpecialOptions = SettingsReadInt(s, "SpecialOptions", 273);
    RangeOrRate = SettingsReadInt(s, "RangeOrRate", 0);
    // Set to off without looking at the file, although Save writes the key: loading settings must
    // not start the sonar pinging.
    SonarOn = 0;
    OverallPulsePower = SettingsReadFloat(s, "OverallPulsePower", 100.0f);
    Trigger = SettingsReadInt(s, "Trigger", 0);
    CouplingSystem = SettingsReadInt(s, "CouplingSystem", 0);
    CouplingDelay = SettingsReadInt(s, "CouplingDelay", 0);
    CouplingDecimator = SettingsReadInt(s, "couplingDecimator", 1);
    Pulse = SettingsReadString(s, "Pulse", "");
    // Not kept in the file; clearing it stops a reused object from carrying over the pulse of the
    // settings it held before.
    SecondPulse.clear();
    DataType = SettingsReadInt(s, "DataType", 1);
    EnableStorage = SettingsReadInt(s, "EnableStorage", 0);
    ADCStorageDelay = SettingsReadFloat(s, "ADCStorageDelay", 0);
    ADCStorageDepth = SettingsReadFloat(s, "ADCStorageDepth", 500.0f);
    // A value that comes from the sonar, so one from before the load would be stale.
    ReportedValue = 0;
    Flags = SettingsReadInt(s, "Flags", FlagControlled);
    for (int j = 0; j < Channels; ++j) {
        SettingsSection c;
        SettingsOpenSection(c, Section(n, j));
        const auto k = static_cast<std::size_t>(j);
        PulsePower[k] = SettingsReadFloat(c, "PulsePower", 100.0f);
        ADCGain[k] = SettingsReadFloat(c, "ADCGain", 1.0f);
        AGC[k] = SettingsReadInt(c, "AGC", 0);
        Enable[k] = SettingsReadInt(c, "Enable", 1);
    }
}

void SubsystemSettings::Save(int n) const
{
    SettingsSection s;
    SettingsOpenSection(s, Section(n));
    SettingsWriteInt(s, "SubSystem", SubSystem);
    SettingsWriteFloat(s, "ADCDelay", ADCDelay);
    SettingsWriteFloat(s, "ADCDepth", ADCDepth);
    SettingsWriteInt(s, "WindowUnits", WindowUnits);
    SettingsWriteInt(s, "ADCFrameDecimator", ADCFrameDecimator);
    SettingsWriteInt(s, "ADCPixelDecimator", ADCPixelDecimator);
    SettingsWriteFloat(s, "PingRate", PingRate);
    SettingsWriteInt(s, "Transducers", Transducers);
    SettingsWriteInt(s, "InputChannels", InputChannels);
    SettingsWriteInt(s, "SubsystemChannelOffset", SubsystemChannelOffset);
    SettingsWriteInt(s, "SpecialOptions", 0);
    SettingsWriteInt(s, "RangeOrRate", RangeOrRate);
    SettingsWriteInt(s, "SonarOn", SonarOn);
    SettingsWriteFloat(s, "OverallPulsePower", OverallPulsePower);
    SettingsWriteInt(s, "Trigger", Trigger);
    SettingsWriteInt(s, "CouplingSystem", CouplingSystem);
    SettingsWriteInt(s, "CouplingDelay", CouplingDelay);
    SettingsWriteInt(s, "CouplingDecimator", CouplingDecimator);
    SettingsWriteString(s, "Pulse", Pulse);
    SettingsWriteInt(s, "DataType", DataType);
    SettingsWriteInt(s, "EnableStorage", EnableStorage);
    SettingsWriteFloat(s, "ADCStorageDelay", ADCStorageDelay);
    SettingsWriteFloat(s, "ADCStorageDepth", ADCStorageDepth);
    SettingsWriteInt(s, "Flags", Flags);
    for (int j = 0; j < Channels; ++j) {
        SettingsSection c;
        SettingsOpenSection(c, Section(n, j));
        const auto k = static_cast<std::size_t>(j);
        SettingsWriteFloat(c, "PulsePower", PulsePower[k]);
        SettingsWriteFloat(c, "ADCGain", ADCGain[k]);
        SettingsWriteInt(c, "AGC", AGC[k]);
        SettingsWriteInt(c, "Enable", Enable[k]);
    }
}

// QCSource and version are reset here, not read, so a load leaves the source at 0 whatever was
// saved.
void QcSettings::Load(int n)
{
    SettingsSection s;
    SettingsOpenSection(s, Section(n));
    QCSource = 0;
    // The file holds 32-bit numbers and the cast keeps the low 16 bits: 65537 would load as 1.
    QCSubsampleMethod = static_cast<std::uint16_t>(SettingsReadInt(s, "QCSubsampleMethod", 0));
    QCLongTrackSubSampling = static_cast<std::uint16_t>(SettingsReadInt(s, "QCLongTrackSubSampling", 1));
    QCCrossTrackSubSampling = static_cast<std::uint16_t>(SettingsReadInt(s, "QCCrossTrackSubSampling", 1));
    QCBlendingMask = static_cast<std::uint16_t>(SettingsReadInt(s, "QCBlendingMask", 0));
    version = -1;
}

void QcSettings::Save(int n) const
{
    SettingsSection s;
    SettingsOpenSection(s, Section(n));
    SettingsWriteInt(s, "QCSource", QCSource);
    SettingsWriteInt(s, "QCSubsampleMethod", QCSubsampleMethod);
    SettingsWriteInt(s, "QCLongTrackSubSampling", QCLongTrackSubSampling);
    SettingsWriteInt(s, "QCCrossTrackSubSampling", QCCrossTrackSubSampling);
    SettingsWriteInt(s, "QCBlendingMask", QCBlendingMask);
}

// Packs the five values in declaration order, two bytes each with the low byte first. With the
// defaults, bytes 4 and 6 are 1 and the other eight are 0. The order is the message layout and
// must not follow a reordering of the fields.
std::array<std::uint8_t, 10> QcSettings::Bytes() const
{
    std::array<std::uint8_t, 10> b{};
    const std::uint16_t v[5] = {QCSource, QCSubsampleMethod, QCLongTrackSubSampling, QCCrossTrackSubSampling,
                                QCBlendingMask};
    for (std::size_t i = 0; i < 5; ++i)
        LeWrite16(b, 2 * i, v[i]);
    return b;
}

} // namespace vantu
