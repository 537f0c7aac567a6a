#include "subbottom/GeneralSettings.h"

#include "core/SettingsSection.h"
#include "core/acquisition/MessageLog.h"

#include <cstdio>

namespace subbottom {

using namespace nerivade;

namespace {

enum { Started = 1, Loaded = 2 };

} // namespace

GeneralSettings& GeneralSettings::Instance()
{
    static GeneralSettings settings;
    return settings;
}

void GeneralSettings::Start()
{
    bool load = false;
    {
        std::lock_guard hold(lock_);
        if (flags_ & Started)
            return;
        flags_ |= Started;
        load = !(flags_ & Loaded);
    }
    if (load)
        LoadSettings();
}

void GeneralSettings::LoadSettings()
{
    SettingsSection s;
    SettingsOpenSection(s, "General");
    GeneralSettingsFields f;
    f.UserUnits = SettingsReadInt(s, "UserUnits", 0) & 3;
    if (f.UserUnits == 3)
        f.UserUnits = 0;
    f.WaterSoundSpeed = SettingsReadInt(s, "WaterSoundSpeed", 1500);
    f.SedimentSoundSpeed = SettingsReadInt(s, "SedimentSoundSpeed", 1500);
    f.NoDataGreyLevel = SettingsReadInt(s, "NoDataGreyLevel", 210);
    f.RGBBottomTrackIndicator = SettingsReadInt(s, "RGBBottomTrackIndicator", 255);
    f.MarkNumber = SettingsReadInt(s, "MarkNumber", 0);
    f.Annotation = SettingsReadString(s, "Annotation", "");
    if (f.Annotation.size() > AnnotationMax)
        f.Annotation.resize(AnnotationMax);
    f.AltitudeSource = SettingsReadInt(s, "AltitudeSource", 4);
    f.AltitudeSourceChannel = SettingsReadInt(s, "AltitudeSourceChannel", 0);
    f.EstimatedAltitude = SettingsReadFloat(s, "EstimatedAltitude", 0.0f);
    f.sensors.Load(s);
    std::lock_guard hold(lock_);
    fields_ = f;
    flags_ |= Loaded;
    ++changeCount_;
}

void GeneralSettings::SaveSettings()
{
    GeneralSettingsFields f;
    {
        std::lock_guard hold(lock_);
        if (!(flags_ & Loaded))
            return;
        f = fields_;
    }
    SettingsSection s;
    SettingsOpenSection(s, "General");
    SettingsWriteInt(s, "UserUnits", f.UserUnits);
    SettingsWriteInt(s, "WaterSoundSpeed", f.WaterSoundSpeed);
    SettingsWriteInt(s, "SedimentSoundSpeed", f.SedimentSoundSpeed);
    SettingsWriteInt(s, "NoDataGreyLevel", f.NoDataGreyLevel);
    SettingsWriteInt(s, "RGBBottomTrackIndicator", f.RGBBottomTrackIndicator);
    SettingsWriteInt(s, "MarkNumber", f.MarkNumber);
    SettingsWriteString(s, "Annotation", f.Annotation);
    SettingsWriteInt(s, "AltitudeSource", f.AltitudeSource);
    SettingsWriteInt(s, "AltitudeSourceChannel", f.AltitudeSourceChannel);
    SettingsWriteFloat(s, "EstimatedAltitude", f.EstimatedAltitude);
    f.sensors.Save(s);
}

void GeneralSettings::LoadIfNeeded()
{
    bool load = false;
    {
        std::lock_guard hold(lock_);
        load = changeCount_ == 0;
    }
    if (load)
        LoadSettings();
}

GeneralSettingsFields GeneralSettings::Get()
{
    LoadIfNeeded();
    std::lock_guard hold(lock_);
    return fields_;
}

int GeneralSettings::GetWaterSoundSpeed() { return Get().WaterSoundSpeed; }
int GeneralSettings::GetSedimentSoundSpeed() { return Get().SedimentSoundSpeed; }
int GeneralSettings::GetUserUnits() { return Get().UserUnits; }

int GeneralSettings::SetUserUnits(int value)
{
    LoadIfNeeded();
    value &= 3;
    if (value == 3)
        value = 0;
    std::lock_guard hold(lock_);
    if (value == fields_.UserUnits)
        return 0;
    fields_.UserUnits = value;
    ++changeCount_;
    return 1;
}

std::string GeneralSettings::GetUnitLabel(bool longLabel)
{
    static constexpr const char* shortLabels[3] = {"METERS", "ms", "S"};
    static constexpr const char* longLabels[3] = {"METERS", "MS", "N"};
    const int unit = GetUserUnits();
    return longLabel ? longLabels[unit] : shortLabels[unit];
}

void GeneralSettings::NewEventMark()
{
    LoadIfNeeded();
    {
        std::lock_guard hold(lock_);
        ++fields_.MarkNumber;
    }
    NoteEventMark();
}

void GeneralSettings::SetEventMark(int number, const std::string& annotation)
{
    LoadIfNeeded();
    {
        std::lock_guard hold(lock_);
        fields_.MarkNumber = number;
        if (!annotation.empty() && annotation[0] != ' ')
            fields_.Annotation = annotation.substr(0, AnnotationMax);
    }
    NoteEventMark();
}

void GeneralSettings::NoteEventMark()
{
    int mark = 0;
    bool log = false;
    {
        std::lock_guard hold(lock_);
        mark = fields_.MarkNumber;
        log = mark != loggedMark_;
        loggedMark_ = mark;
        ++changeCount_;
    }
    if (log) {
        char line[40];
        std::snprintf(line, sizeof line, "EVENT MARK : %d", mark);
        vantu::MessageLog::Instance().AddLine(line);
    }
}

int GeneralSettings::GetChangeCount()
{
    LoadIfNeeded();
    std::lock_guard hold(lock_);
    return changeCount_;
}

} // namespace subbottom
