#pragma once
// The sub-bottom program's general display settings (section "General"):
// sound speeds, the range unit, the event mark, grey levels and the altitude
// source. Its change counter rises with every load, unit change and event
// mark, so display channel records know when to refresh.

#include "subbottom/SensorStamp.h"

#include <cstdint>
#include <mutex>
#include <string>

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
    SensorCorrections sensors; // sensor corrections, kilometre-post and mark inputs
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
    // The next event mark; logs "EVENT MARK : %d" once per number.
    void NewEventMark();
    void NoteEventMark();
    // The mark number a sentence gives, with its text as the annotation.
    void SetEventMark(int number, const std::string& annotation);
    int GetChangeCount();

private:
    void LoadIfNeeded();

    std::mutex lock_;
    GeneralSettingsFields fields_;
    int loggedMark_ = -1;
    int flags_ = 0;
    int changeCount_ = 0;
};

} // namespace subbottom
