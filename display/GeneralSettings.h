#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace nerivade {

class DisplayHost;

// Installation-wide values that many modules read: sound speeds, sensor
// sources and manual values, mark numbering, auxiliary serial ports,
// companion programs and topside links. Section "General".
// No lock: 32-bit fields are written whole; readers tolerate an old value.
class GeneralSettings {
public:
    GeneralSettings();

    // The host gives the system type and keeps the clock's "TimeSetAllowed".
    void SetHost(DisplayHost* host) { host_ = host; }

    void Start();
    void Load();
    void Save();
    // Every writer calls this after changing fields; it makes every display
    // channel's parameter copy stale. Returns MarkNumber.
    std::uint32_t MarkChanged();
    std::int32_t GetChangeCount() const { return ChangeCount.load(std::memory_order_acquire); }

    int GetTrackSource();
    int GetTrackFrequency();
    // Both bottom-track choices together, as one page change left them (the
    // display thread reads what the user-interface thread sets).
    void GetTrack(int& source, int& frequency);
    float GetWaterSoundSpeed();
    float GetSedimentSoundSpeed();
    void SetTrackSource(int v);
    void SetTrackFrequency(int v);
    void SetWaterSoundSpeed(float v);
    void SetSedimentSoundSpeed(float v);

    static constexpr std::int32_t kMarkLimit = 1048500;

    std::int32_t depthOutput = 0;
    std::int32_t depthOutput2 = 0;
    std::int32_t altitudeOutput = 0;
    std::int32_t headingOutput = 0;
    std::int32_t PallantPort = 0;
    std::int32_t RemoteDiagnostic = 0;
    std::int32_t MarkNumber = 0;
    std::int32_t LastMark = 0;
    std::int32_t MarkPort = 0;
    std::int32_t DisplayMark = 1;
    std::array<std::uint64_t, 4> Reserved{};
    float HeaveScale = 1.0f;
    float WaterSoundSpeed = 1500.0f;
    float SedimentSoundSpeed = 1500.0f;
    float SoundSpeed = 1500.0f;
    std::int32_t SpeedOverride = 0;
    float ManualSpeed = 0.0f;
    std::int32_t AltitudeOverride = 0;
    float ManualBottom = 0.0f;
    float SharedAltitude = 0.0f;
    std::int32_t DYLDisplayTop = 0;
    std::int32_t DYLTopReplication = 1;
    // Not kept in the file: every load turns the override off and the
    // manual phase back to the first.
    std::int32_t ManualPhaseOverride = 0;
    std::int32_t ManualPhase = 1;
    std::int32_t PulseCountOverride = 0;
    std::int32_t OverridePulseCount = 1;
    std::int32_t TargetLogging = 0;
    std::int32_t TargetWindow = 200;
    std::int32_t CoverageMapping = 0;
    std::int32_t CoverageHeadingSource = 0;
    std::int32_t ExternalTopside = 0;
    std::int32_t SBExternalTopside = 0;
    std::array<std::int32_t, 3> OMBUExternalTopside{};
    std::int32_t TimeSyncSource = 1;
    std::int32_t FishType = -1;
    std::uint8_t SonarNetworkConnected = 0;
    std::uint8_t BottleTempDisplay = 0;
    std::int32_t HeaveSource = 0;
    std::int32_t PressureSource = 1;
    std::int32_t KPPort = 0;
    std::int32_t KPBaud = 9600;
    std::int32_t KPParser = 0;
    std::int32_t CableCounterPort = 0;
    std::int32_t CableCounterBaud = 9600;
    std::int32_t CableCounterParser = 0;
    std::int32_t DepthSource = 1;
    float ManualDepth = 0.0f;
    std::int32_t LaybackSource = 0;
    float CatenaryFactor = 1.0f;
    float ManualLayback = 0.0f;
    std::int32_t CableOutSource = 0;
    float ManualCableOut = 0.0f;
    std::int32_t WorkValue = 0;
    float arrayOffset = 0.0f;
    float pressureSensorOffset = 0.0f;
    std::uint8_t BathyInterferometryDisplayScaling = 0;
    std::int32_t Flags = 0;  // bit value 1: start step done; 2: loaded
    // Run time only: a diagnostic page shown by the diagnostic watch stays
    // shown while set; its Done and the menu command that hides it clear it.
    std::atomic<std::uint8_t> diagnosticsHold{0};
    std::atomic<std::int32_t> ChangeCount{0};
    // Run time only: the live cable out (m) and cable speed the navigation
    // merge keeps up to date while the cable out comes from the data.
    std::atomic<float> CurrentCableOut{0.0f};
    std::atomic<float> CurrentCableSpeed{0.0f};

private:
    void LoadIfNeeded();
    int SystemType() const;

    DisplayHost* host_ = nullptr;
    mutable std::mutex trackLock_;
    std::int32_t TrackSource = 0;
    std::int32_t TrackFrequency = 0;
};

} // namespace nerivade
