#pragma once
// Vantu's general settings (section "General"): sensor calibrations, sound
// speeds, the range unit of the displays and the display colours. One global
// record; its change count is the settings generation that every display
// record follows. The record is guarded by a lock of its own: the
// user-interface thread edits it and the display pipeline writes the sound
// speed from the hub's thread, so readers take copies (Get) or single fields
// through the accessors.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace vantu {

struct WaterfallRecord;

struct GeneralSettingsFields {
    static constexpr std::size_t AnnotationMax = 31;

    std::int32_t MarkNumber = 0;
    std::string Annotation;
    float HeaveScale = 0;
    float PitchBias = 0;
    float RollBias = 0;
    float TemperatureGain = 0;
    float TemperatureOffset = 0;
    std::int32_t TemperatureChannel = 0;
    float BottleTemperatureGain = 0;
    float BottleTemperatureOffset = 0;
    std::int32_t BottleTemperatureChannel = 0;
    float PressureGain = 0;
    float PressureOffset = 0;
    float PressureMountingOffset = 0;
    std::int32_t PressurePings = 0;
    std::int16_t NMEAantennaeR = 0;
    std::int16_t NMEAantennaeO = 0;
    std::int32_t GPSFlags = 0;
    std::int32_t HeaveSensorSource = 0;
    std::int32_t WaterSoundSpeed = 1500;
    std::int32_t SedimentSoundSpeed = 1500;
    std::int32_t SoundSpeedSource = 0;
    std::int32_t UserUnits = 0;
    std::int32_t NoDataGreyLevel = 210;
    std::int32_t NoDataGreyLevel2 = 210;
    std::int32_t ScopeBackgroundLevel = 210;
    std::int32_t RGBBottomTrackIndicator = 0;
    std::int32_t BottomTrackIndicatorOffset = 0;
    std::int32_t RGBHeaveIndicator = 0;
    std::int32_t RGBPitch = 0;
    std::int32_t RGBRoll = 0;
    std::int32_t RGBRC = 0;
    std::int32_t SummedChannel0 = 0;
    std::int32_t SummedChannel1 = 0;
    std::int32_t LabelWidth = 0;
};

class GeneralSettings {
public:
    enum Flags { Started = 1, Loaded = 2 };

    GeneralSettings() = default;
    GeneralSettings(const GeneralSettings&) = delete;
    GeneralSettings& operator=(const GeneralSettings&) = delete;

    static GeneralSettings& Instance();

    // Once: loads unless loaded.
    void Start();
    // Reads section "General" of the current settings file; counts a change.
    void Load();
    // Only once loaded.
    void Save();

    // A copy of the fields (loads first when never counted).
    GeneralSettingsFields Get();
    // Stores every field, then MarkChanged.
    void Set(const GeneralSettingsFields& fields);
    // A new mark number goes to the message log once; counts a change.
    void MarkChanged();

    // Two low bits, 3 as 0; 1 when the units changed (and counted).
    int SetUserUnits(int units);
    int GetUserUnits();
    int GetWaterSoundSpeed();
    int GetSedimentSoundSpeed();
    // The sound-speed sensor's value (display pipeline); counts a change
    // when it differs.
    void SetWaterSoundSpeed(int metresPerSecond);
    // "M", "ms", "S" in short form; "M", "MS", "N" otherwise.
    std::string GetUnitLabel(bool shortForm);

    int GetChangeCount() const { return changeCount_.load(); }
    unsigned GetFlags() const { return flags_.load(); }

private:
    void LoadIfNeverCounted();

    std::mutex lock_;
    GeneralSettingsFields fields_;
    std::atomic<unsigned> flags_{0};
    std::atomic<int> changeCount_{0};
    int lastLoggedMark_ = 0;
};

// Range conversions of a display record's sample rate and the current units.
double SampleToUserUnits(const WaterfallRecord& record, double sample);
int UserUnitsToSample(const WaterfallRecord& record, double value);
// A range in the current units as metres (one-way at the water sound speed);
// 0 when the record's sample rate or the sound speed gives no conversion.
double UserUnitsToMetres(const WaterfallRecord& record, double value);

} // namespace vantu
