#pragma once
// The sub-bottom program's general display settings (section "General"):
// sound speeds, the range unit, the event mark, grey levels and the altitude
// source. Its change counter rises with every load, unit change and event
// mark, so display channel records know when to refresh.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vantu {
class MessageLog;
}

namespace subbottom {

struct GeneralSettingsFields {
    int UserUnits = 0; // 0 metres, 1 milliseconds, 2 samples
    int WaterSoundSpeed = 1500;
    int SedimentSoundSpeed = 1500;
    int NoDataGreyLevel = 210;
    int RGBBottomTrackIndicator = 255;
    int MarkNumber = 0;
    std::string Annotation; // at most 31 characters
    int AltitudeSource = 4; // 0 none, 1..3 from the ping header, 4 bottom tracking
    int AltitudeSourceChannel = 0;
    float EstimatedAltitude = 0.0f;
    // Sensor corrections, indicator colours and the inputs of the
    // depth-from-pressure estimate.
    float HeaveScale = 1.0f;
    float SternHeaveSensorOffset = 0.0f;
    float PortHeaveSensorOffset = 0.0f;
    float PitchBias = 0.0f;
    float RollBias = 0.0f;
    int TemperatureChannel = 0;
    float TemperatureGain = 1.0f;
    float TemperatureOffset = 0.0f;
    int ManualOverrideTemperature = 25;
    int TemperatureSource = 0;
    float PressureGain = 1.0f;
    float PressureOffset = 0.0f;
    int PressurePings = 0;
    int NoDataGreyLevel2 = 210;
    int ScopeBackgroundLevel = 210;
    int BottomTrackIndicatorOffset = 1;
    int RGBHeaveIndicator = 65280;
    int RGBPitch = 16711680;
    int FullScalePRDegrees = 5;
    int RGBRoll = 128;
    int RGBReflectionCoef = 0;
    int MarkPort = 0;
    int serialKPPort = 2;
    int serialKPPortEnabled = 0;
    int serialKPBaud = 4800;
    int LabelWidth = 0;
    std::int16_t NMEAantennaeO = 0;
    std::int16_t NMEAantennaeR = 0;
    int GPSFlags = 0;
    int SalinityPPM = 35;
};

class GeneralSettings {
public:
    static constexpr std::size_t AnnotationMax = 31;
    static GeneralSettings& Instance();

    void Start();
    void LoadSettings();
    void SaveSettings();
    GeneralSettingsFields Get();
    int GetWaterSoundSpeed();
    int GetSedimentSoundSpeed();
    int GetUserUnits();
    // value & 3, 3 becoming 0; 1 when it changed.
    int SetUserUnits(int value);
    // Short ("METERS", "ms", "S") or long label of the current unit.
    std::string GetUnitLabel(bool longLabel = false);
    // The next event mark; logs "EVENT MARK : %d" once per number. A text
    // that is not empty and does not start with a blank becomes the
    // annotation.
    void NewEventMark(const std::string& annotation = {});
    void NoteEventMark();
    // The mark number a sentence gives, with its text as the annotation.
    void SetEventMark(int number, const std::string& annotation);
    int GetChangeCount();
    // The one way to change fields in place: `change` runs under the lock
    // and returns whether it changed anything; then the counter rises, and
    // a mark number it changed is logged as a new event mark. True when
    // something changed.
    bool Change(const std::function<bool(GeneralSettingsFields&)>& change);

    // Where event marks are logged (the program's message log when null).
    void SetLog(vantu::MessageLog* log) { log_ = log; }

private:
    void LoadIfNeeded();
    void LogEventMark(int mark);
    // Under the lock.
    void TakeAnnotation(const std::string& annotation);

    std::mutex lock_;
    GeneralSettingsFields fields_;
    int loggedMark_ = -1;
    int flags_ = 0;
    int changeCount_ = 0;
    vantu::MessageLog* log_ = nullptr;
};

} // namespace subbottom
