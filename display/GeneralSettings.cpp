/*
 * Keeps the settings shared by the whole program in the profile section "General" and adapts them
 * to the system type that the host reports. Loading is lazy: Start, MarkChanged and the getters
 * for track and sound speed load on first need, and Flags remembers it (bit value 1 started, 2
 * loaded). Load reads and checks the keys first and applies the system type's rules afterwards, so
 * those rules win over stored values. The track source and frequency are read and written under
 * trackLock_, and ChangeCount tells other records that something here has changed.
 */
#include "display/GeneralSettings.h"

#include <algorithm>
#include <initializer_list>

#include "core/SettingsSection.h"
#include "display/DisplayServices.h"

namespace nerivade {

namespace {
bool In(int v, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), v) != list.end(); }
// Both ends belong to the range.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }
bool AllowedBaud(int b) { return In(b, {2400, 4800, 9600, 14400, 19200, 38400}); }
constexpr float kType18SoundSpeed = 1435.608f;
} // namespace

GeneralSettings::GeneralSettings() = default;

// Without a host the type is 0, which Load treats like the other types whose sediment sound speed
// follows the water sound speed.
int GeneralSettings::SystemType() const { return host_ != nullptr ? host_->SystemType() : 0; }

// A second call does nothing. If a getter has already loaded the settings, the first call only
// marks the start and does not read the profile again.
void GeneralSettings::Start() {
    if (Flags & 1) {
        return;
    }
    Flags |= 1;
    LoadIfNeeded();
}

// Call this before taking trackLock_, never while holding it: Load takes the same non-recursive
// mutex, so the thread would block on itself.
void GeneralSettings::LoadIfNeeded() {
    if ((Flags & 2) == 0) {
        Load();
    }
}

// Reads the profile unconditionally, replacing unsaved edits of the stored fields. The loaded bit
// is set only near the end, so on a first load a getter called from in here would see it clear and
// start Load again.
void GeneralSettings::Load() {
    const int type = SystemType();
    SettingsSection s;
    SettingsOpenSection(s, "General");
    depthOutput = SettingsReadInt(s, "depthOutput", 0);
    depthOutput2 = SettingsReadInt(s, "depthOutput2", 0);
    altitudeOutput = SettingsReadInt(s, "altitudeOutput", 0);
    headingOutput = SettingsReadInt(s, "headingOutput", 0);
    PallantPort = SettingsReadInt(s, "PallantPort", 0);
    RemoteDiagnostic = SettingsReadInt(s, "RemoteDiagnostic", 0);
    MarkNumber = SettingsReadInt(s, "MarkNumber", 0);
    // The unsigned comparison rejects negative numbers as well as those at or above the limit,
    // since -1 turns into 4294967295. Either way numbering restarts at 0.
    if (static_cast<std::uint32_t>(MarkNumber) >= static_cast<std::uint32_t>(kMarkLimit)) {
        MarkNumber = 0;
    }
    // Starting both equal means the loaded number does not count as a new mark.
    LastMark = MarkNumber;
    MarkPort = SettingsReadInt(s, "MarkPort", 0);
    DisplayMark = SettingsReadInt(s, "DisplayMark", 1);
    HeaveScale = SettingsReadFloat(s, "HeaveScale", 1.0f);
    // An out-of-range value is pulled to the nearest limit, so a stored 1200 becomes 1400.
    // SetWaterSoundSpeed has the same limits but ignores such a value instead.
    WaterSoundSpeed = std::clamp(SettingsReadFloat(s, "WaterSoundSpeed", 1500.0f), 1400.0f, 1700.0f);
    SedimentSoundSpeed = SettingsReadFloat(s, "SedimentSoundSpeed", 1500.0f);
    SoundSpeed = SettingsReadFloat(s, "SoundSpeed", 1500.0f);
    {
        std::lock_guard<std::mutex> hold(trackLock_);
        TrackSource = SettingsReadInt(s, "TrackSource", 0);
    }
    SpeedOverride = SettingsReadInt(s, "SpeedOverride", 0);
    ManualSpeed = SettingsReadFloat(s, "ManualSpeed", 0.0f);
    AltitudeOverride = SettingsReadInt(s, "AltitudeOverride", 0);
    ManualBottom = SettingsReadFloat(s, "ManualBottom", 0.0f);
    // The shared altitude, like the phase and pulse count overrides below, is not written by Save,
    // so each load puts it back to its starting value.
    SharedAltitude = 0.0f;
    DYLDisplayTop = SettingsReadInt(s, "DYLDisplayTop", 0);
    DYLTopReplication = SettingsReadInt(s, "DYLTopReplication", 1) != 0 ? 1 : 0;
    ManualPhaseOverride = 0;
    ManualPhase = 1;
    PulseCountOverride = 0;
    OverridePulseCount = 1;
    TargetLogging = SettingsReadInt(s, "TargetLogging", 0);
    TargetWindow = SettingsReadInt(s, "TargetWindow", 200);
    CoverageHeadingSource = SettingsReadInt(s, "CoverageHeadingSource", 0);
    ExternalTopside = SettingsReadInt(s, "ExternalTopside", 0);
    SBExternalTopside = SettingsReadInt(s, "SBExternalTopside", 0);
    OMBUExternalTopside[0] = SettingsReadInt(s, "OMBUExternalTopside0", 0);
    OMBUExternalTopside[1] = SettingsReadInt(s, "OMBUExternalTopside1", 0);
    OMBUExternalTopside[2] = SettingsReadInt(s, "OMBUExternalTopside2", 0);
    TimeSyncSource = SettingsReadInt(s, "TimeSyncSource", 1);
    // Only 2 and 3 survive besides 1; a stored 7 becomes 1. Some system types force 3 further down
    // whatever was stored.
    if (TimeSyncSource != 2 && TimeSyncSource != 3) {
        TimeSyncSource = 1;
    }
    FishType = SettingsReadInt(s, "FishType", -1);
    SonarNetworkConnected = 0;
    BottleTempDisplay = SettingsReadInt(s, "BottleTempDisplay", 0) != 0 ? 1 : 0;
    HeaveSource = SettingsReadInt(s, "HeaveSource", 0);
    PressureSource = SettingsReadInt(s, "PressureSource", 1);
    KPPort = SettingsReadInt(s, "KPPort", 0);
    KPBaud = SettingsReadInt(s, "KPBaud", 9600);
    // A rate missing from the list falls back to 9600 instead of the nearest one, so 115200 also
    // becomes 9600.
    if (!AllowedBaud(KPBaud)) {
        KPBaud = 9600;
    }
    KPParser = SettingsReadInt(s, "KPParser", 0);
    CableCounterPort = SettingsReadInt(s, "CableCounterPort", 0);
    CableCounterBaud = SettingsReadInt(s, "CableCounterBaud", 9600);
    if (!AllowedBaud(CableCounterBaud)) {
        CableCounterBaud = 9600;
    }
    const int parser = SettingsReadInt(s, "CableCounterParser", 0);
    // An unlisted number, such as 2, leaves the parser as it was before the load instead of
    // choosing a default.
    if (In(parser, {0, 1, 3, 4, 5, 6, 7})) {
        CableCounterParser = parser;
    }
    DepthSource = SettingsReadInt(s, "DepthSource", 1);
    ManualDepth = SettingsReadFloat(s, "ManualDepth", 0.0f);
    LaybackSource = SettingsReadInt(s, "LaybackSource", 0);
    CatenaryFactor = SettingsReadFloat(s, "CatenaryFactor", 1.0f);
    // The negated test also catches not-a-number, which fails both comparisons and so becomes 1,
    // as does 1.5.
    if (!(CatenaryFactor >= 0.0f && CatenaryFactor <= 1.0f)) {
        CatenaryFactor = 1.0f;
    }
    ManualLayback = SettingsReadFloat(s, "ManualLayback", 0.0f);
    CableOutSource = SettingsReadInt(s, "CableOutSource", 0);
    ManualCableOut = SettingsReadFloat(s, "ManualCableOut", 0.0f);
    WorkValue = 0;
    arrayOffset = SettingsReadFloat(s, "arrayOffset", 0.0f);
    pressureSensorOffset = SettingsReadFloat(s, "pressureSensorOffset", 0.0f);
    BathyInterferometryDisplayScaling = SettingsReadInt(s, "BathyInterferometryDisplayScaling", 0) != 0 ? 1 : 0;

    // Coverage mapping and target logging by system type.
    if (type == 48) {
        TargetLogging = 0;
    } else if (type == 49) {
        CoverageMapping = 0;
        TargetLogging = 0;
    } else {
        // The system type only picks the default here; a stored key still wins. Type 42 without
        // the key gets 0, but with a stored 1 it gets 1.
        const bool offByDefault = In(type, {27, 33}) || InRange(type, 41, 46) || InRange(type, 50, 53);
        CoverageMapping = SettingsReadInt(s, "CoverageMapping", offByDefault ? 0 : 1);
    }

    // Rules of the system types; "TimeSetAllowed" belongs to the clock keeping.
    int timeSetDefault = 0;
    // The first matching group applies. It must run after the reads above, because it copies the
    // already limited water sound speed and overwrites stored values. A type in no group, such as
    // 17, keeps what was read and a time-setting default of 0.
    if (In(type, {0, 1, 4, 10, 12, 14, 15, 16, 22, 32, 47})) {
        SedimentSoundSpeed = WaterSoundSpeed;
    } else if (In(type, {13, 20, 26, 30, 34})) {
        RemoteDiagnostic = 1;
        PallantPort = 0;
        SedimentSoundSpeed = WaterSoundSpeed;
    } else if (type == 18) {
        // Both speeds are fixed for this type, whatever the profile holds.
        WaterSoundSpeed = SedimentSoundSpeed = kType18SoundSpeed;
    } else if (In(type, {27, 33}) || InRange(type, 41, 46)) {
        TimeSyncSource = 3;
        RemoteDiagnostic = 0;
        PallantPort = 0;
        SedimentSoundSpeed = WaterSoundSpeed;
        // Changes only the fallback for a missing key; a stored 0 still gives 0.
        timeSetDefault = 1;
    } else if (type == 52 || type == 53) {
        RemoteDiagnostic = 0;
        PallantPort = 0;
        SedimentSoundSpeed = WaterSoundSpeed;
        timeSetDefault = 1;
    } else if (In(type, {28, 50, 51}) || InRange(type, 37, 40)) {
        RemoteDiagnostic = 0;
        PallantPort = 0;
        SedimentSoundSpeed = WaterSoundSpeed;
    } else if (type == 29) {
        CoverageMapping = TargetLogging = 0;
        ManualBottom = ManualSpeed = ManualDepth = ManualLayback = 0.0f;
        AltitudeOverride = SpeedOverride = 0;
        SedimentSoundSpeed = WaterSoundSpeed;
    }
    // Read last because its default depends on the group chosen above. The value is not kept here
    // but handed to the host, and Save asks the host for it again.
    const int timeSet = SettingsReadInt(s, "TimeSetAllowed", timeSetDefault);
    if (host_ != nullptr) {
        host_->SetTimeSetAllowed(timeSet);
    }
    Flags |= 2;
    // Raised after the fields are filled, so a reader that notices the new count finds the load's
    // values in place.
    ChangeCount.fetch_add(1, std::memory_order_acq_rel);
}

void GeneralSettings::Save() {
    // Without this guard, saving before any load would overwrite the stored settings with the
    // members' initial values.
    if ((Flags & 2) == 0) {
        return;
    }
    const int type = SystemType();
    SettingsSection s;
    SettingsOpenSection(s, "General");
    SettingsWriteFloat(s, "SoundSpeed", SoundSpeed);
    SettingsWriteFloat(s, "WaterSoundSpeed", WaterSoundSpeed);
    SettingsWriteFloat(s, "SedimentSoundSpeed", SedimentSoundSpeed);
    SettingsWriteFloat(s, "HeaveScale", HeaveScale);
    SettingsWriteInt(s, "HeaveSource", HeaveSource);
    SettingsWriteInt(s, "MarkNumber", MarkNumber);
    SettingsWriteInt(s, "MarkPort", MarkPort);
    SettingsWriteInt(s, "DisplayMark", DisplayMark);
    SettingsWriteInt(s, "PallantPort", PallantPort);
    SettingsWriteInt(s, "CableCounterPort", CableCounterPort);
    SettingsWriteInt(s, "CableCounterBaud", CableCounterBaud);
    SettingsWriteInt(s, "CableCounterParser", CableCounterParser);
    SettingsWriteInt(s, "KPBaud", KPBaud);
    SettingsWriteInt(s, "KPPort", KPPort);
    SettingsWriteInt(s, "KPParser", KPParser);
    SettingsWriteInt(s, "RemoteDiagnostic", RemoteDiagnostic);
    // Goes through the getter to read the value under trackLock_. The loaded bit was checked
    // above, so this cannot start a load in the middle of the save.
    SettingsWriteInt(s, "TrackSource", GetTrackSource());
    SettingsWriteInt(s, "SpeedOverride", SpeedOverride);
    SettingsWriteInt(s, "AltitudeOverride", AltitudeOverride);
    SettingsWriteFloat(s, "ManualBottom", ManualBottom);
    SettingsWriteFloat(s, "ManualSpeed", ManualSpeed);
    SettingsWriteInt(s, "PressureSource", PressureSource);
    SettingsWriteInt(s, "DYLDisplayTop", DYLDisplayTop);
    SettingsWriteInt(s, "DYLTopReplication", DYLTopReplication);
    SettingsWriteInt(s, "TargetLogging", TargetLogging);
    SettingsWriteInt(s, "TargetWindow", TargetWindow);
    SettingsWriteInt(s, "FishType", FishType);
    SettingsWriteInt(s, "CoverageMapping", CoverageMapping);
    SettingsWriteInt(s, "CoverageHeadingSource", CoverageHeadingSource);
    SettingsWriteInt(s, "ExternalTopside", ExternalTopside);
    SettingsWriteInt(s, "SBExternalTopside", SBExternalTopside);
    SettingsWriteInt(s, "OMBUExternalTopside0", OMBUExternalTopside[0]);
    SettingsWriteInt(s, "OMBUExternalTopside1", OMBUExternalTopside[1]);
    SettingsWriteInt(s, "OMBUExternalTopside2", OMBUExternalTopside[2]);
    SettingsWriteInt(s, "TimeSyncSource", TimeSyncSource);
    // Load reads the two offsets for every type, but only type 18 writes them; for other types the
    // stored keys stay untouched.
    if (type == 18) {
        SettingsWriteFloat(s, "arrayOffset", arrayOffset);
        SettingsWriteFloat(s, "pressureSensorOffset", pressureSensorOffset);
    }
    SettingsWriteInt(s, "depthOutput", depthOutput);
    SettingsWriteInt(s, "depthOutput2", depthOutput2);
    SettingsWriteInt(s, "altitudeOutput", altitudeOutput);
    SettingsWriteInt(s, "headingOutput", headingOutput);
    SettingsWriteInt(s, "LaybackSource", LaybackSource);
    SettingsWriteFloat(s, "CatenaryFactor", CatenaryFactor);
    SettingsWriteFloat(s, "ManualLayback", ManualLayback);
    SettingsWriteInt(s, "DepthSource", DepthSource);
    SettingsWriteFloat(s, "ManualDepth", ManualDepth);
    SettingsWriteInt(s, "CableOutSource", CableOutSource);
    SettingsWriteFloat(s, "ManualCableOut", ManualCableOut);
    SettingsWriteInt(s, "BottleTempDisplay", BottleTempDisplay);
    SettingsWriteInt(s, "TimeSetAllowed", host_ != nullptr ? host_->TimeSetAllowed() : 0);
}

// Announces edits made to the fields directly and returns the current mark number. If it is the
// call that triggers the first load, ChangeCount rises by two: once in Load and once here.
// LastMark follows only a number within the limits, so an invalid one leaves the last good mark in
// place.
std::uint32_t GeneralSettings::MarkChanged() {
    LoadIfNeeded();
    ChangeCount.fetch_add(1, std::memory_order_acq_rel);
    if (MarkNumber >= 0 && MarkNumber < kMarkLimit && MarkNumber != LastMark) {
        LastMark = MarkNumber;
    }
    return static_cast<std::uint32_t>(MarkNumber);
}

int GeneralSettings::GetTrackSource() {
    LoadIfNeeded();
    std::lock_guard<std::mutex> hold(trackLock_);
    return TrackSource;
}

int GeneralSettings::GetTrackFrequency() {
    LoadIfNeeded();
    std::lock_guard<std::mutex> hold(trackLock_);
    return TrackFrequency;
}

// Reads both values under one lock, so a setter cannot slip in between them as it could between
// calls to the two single getters.
void GeneralSettings::GetTrack(int& source, int& frequency) {
    LoadIfNeeded();
    std::lock_guard<std::mutex> hold(trackLock_);
    source = TrackSource;
    frequency = TrackFrequency;
}

float GeneralSettings::GetWaterSoundSpeed() {
    LoadIfNeeded();
    return WaterSoundSpeed;
}

float GeneralSettings::GetSedimentSoundSpeed() {
    LoadIfNeeded();
    return SedimentSoundSpeed;
}

// Values other than 0 and 1 are ignored without notice. The setters neither load first nor raise
// ChangeCount: a source set before the first load is replaced by the stored one, and announcing a
// change is left to MarkChanged.
void GeneralSettings::SetTrackSource(int v) {
    if (v == 0 || v == 1) {
        std::lock_guard<std::mutex> hold(trackLock_);
        TrackSource = v;
    }
}

void GeneralSettings::SetTrackFrequency(int v) {
    if (v == 0 || v == 1) {
        std::lock_guard<std::mutex> hold(trackLock_);
        TrackFrequency = v;
    }
}

void GeneralSettings::SetWaterSoundSpeed(float v) {
    // Not-a-number fails both comparisons, so it is ignored like any value outside the limits and
    // the old speed stays.
    if (v >= 1400.0f && v <= 1700.0f) {
        WaterSoundSpeed = v;
    }
}

void GeneralSettings::SetSedimentSoundSpeed(float v) {
    // Only the sign is checked, so unlike the water speed there is no upper limit; zero, negative
    // values and not-a-number leave the old speed.
    if (v > 0.0f) {
        SedimentSoundSpeed = v;
    }
}

} // namespace nerivade
