/*
 * Holds one shared set of general settings behind a mutex and loads it on first use. Readers get
 * copies, and writers go through SetUserUnits, the event mark methods or Change, which raise
 * changeCount_ so that display records can see that their units or sound speed may be out of date.
 * The mutex is not recursive, so methods that call one another release it first. Settings access
 * and message logging also run outside it, which keeps slow work from blocking readers.
 */
#include "subbottom/GeneralSettings.h"

#include "core/SettingsSection.h"
#include "core/acquisition/MessageLog.h"

#include <cstdio>

namespace subbottom {

using namespace nerivade;

namespace {

// Bits of flags_, which is read and written under lock_.
enum { Started = 1, Loaded = 2 };

} // namespace

GeneralSettings& GeneralSettings::Instance()
{
    static GeneralSettings settings;
    return settings;
}

// Decides under the lock but loads after releasing it, since LoadSettings takes the same mutex. If
// a getter has already caused a load, only the Started bit is new.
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
    // Masking and folding 3 to 0 keep the unit within 0..2, the range that GetUnitLabel uses as an
    // index. A stored 5 becomes 1, and -1 becomes 3 and then 0.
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
    f.HeaveScale = SettingsReadFloat(s, "HeaveScale", 1.0f);
    f.SternHeaveSensorOffset = SettingsReadFloat(s, "SternHeaveSensorOffset", 0.0f);
    f.PortHeaveSensorOffset = SettingsReadFloat(s, "PortHeaveSensorOffset", 0.0f);
    f.PitchBias = SettingsReadFloat(s, "PitchBias", 0.0f);
    f.RollBias = SettingsReadFloat(s, "RollBias", 0.0f);
    f.TemperatureChannel = SettingsReadInt(s, "TemperatureChannel", 0);
    f.TemperatureGain = SettingsReadFloat(s, "TemperatureGain", 1.0f);
    f.TemperatureOffset = SettingsReadFloat(s, "TemperatureOffset", 0.0f);
    f.ManualOverrideTemperature = SettingsReadInt(s, "ManualOverrideTemperature", 25);
    f.TemperatureSource = SettingsReadInt(s, "TemperatureSource", 0);
    f.PressureGain = SettingsReadFloat(s, "PressureGain", 1.0f);
    f.PressureOffset = SettingsReadFloat(s, "PressureOffset", 0.0f);
    f.PressurePings = SettingsReadInt(s, "PressurePings", 0);
    f.NoDataGreyLevel2 = SettingsReadInt(s, "NoDataGreyLevel2", 210);
    f.ScopeBackgroundLevel = SettingsReadInt(s, "ScopeBackgroundLevel", 210);
    // Read as a float and cut to a whole number, so 1.7 loads as 1; SaveSettings writes it back as
    // an integer.
    f.BottomTrackIndicatorOffset = static_cast<int>(SettingsReadFloat(s, "BottomTrackIndicatorOffset", 1.0f));
    f.RGBHeaveIndicator = SettingsReadInt(s, "RGBHeaveIndicator", 65280);
    f.RGBPitch = SettingsReadInt(s, "RGBPitch", 16711680);
    f.FullScalePRDegrees = SettingsReadInt(s, "FullScalePRDegrees", 5);
    f.RGBRoll = SettingsReadInt(s, "RGBRoll", 128);
    f.RGBReflectionCoef = SettingsReadInt(s, "RGBReflectionCoef", 0);
    f.MarkPort = SettingsReadInt(s, "MarkPort", 0);
    f.serialKPPort = SettingsReadInt(s, "serialKPPort", 2);
    f.serialKPPortEnabled = SettingsReadInt(s, "serialKPPortEnabled", 0);
    f.serialKPBaud = SettingsReadInt(s, "serialKPBaud", 4800);
    f.LabelWidth = SettingsReadInt(s, "LabelWidth", 0);
    f.NMEAantennaeO = static_cast<std::int16_t>(SettingsReadInt(s, "NMEAantennaeO", 0));
    f.NMEAantennaeR = static_cast<std::int16_t>(SettingsReadInt(s, "NMEAantennaeR", 0));
    f.GPSFlags = SettingsReadInt(s, "GPSFlags", 0);
    f.SalinityPPM = SettingsReadInt(s, "SalinityPPM", 35);
    // The lock is taken only once f is complete, so a reader sees either the old set or the new
    // one, never a mixture.
    std::lock_guard hold(lock_);
    fields_ = f;
    flags_ |= Loaded;
    // Also marks the settings as loaded for LoadIfNeeded, which takes a count of 0 to mean that no
    // load has happened.
    ++changeCount_;
}

void GeneralSettings::SaveSettings()
{
    GeneralSettingsFields f;
    {
        std::lock_guard hold(lock_);
        // Without a load, fields_ holds just the built-in defaults, and writing them would
        // overwrite the stored settings.
        if (!(flags_ & Loaded))
            return;
        // The copy lets the writes below run without the lock, and they all come from one moment.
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
    SettingsWriteFloat(s, "HeaveScale", f.HeaveScale);
    SettingsWriteFloat(s, "SternHeaveSensorOffset", f.SternHeaveSensorOffset);
    SettingsWriteFloat(s, "PortHeaveSensorOffset", f.PortHeaveSensorOffset);
    SettingsWriteFloat(s, "PitchBias", f.PitchBias);
    SettingsWriteFloat(s, "RollBias", f.RollBias);
    SettingsWriteInt(s, "TemperatureChannel", f.TemperatureChannel);
    SettingsWriteFloat(s, "TemperatureGain", f.TemperatureGain);
    SettingsWriteFloat(s, "TemperatureOffset", f.TemperatureOffset);
    SettingsWriteInt(s, "ManualOverrideTemperature", f.ManualOverrideTemperature);
    SettingsWriteInt(s, "TemperatureSource", f.TemperatureSource);
    SettingsWriteFloat(s, "PressureGain", f.PressureGain);
    SettingsWriteFloat(s, "PressureOffset", f.PressureOffset);
    SettingsWriteInt(s, "PressurePings", f.PressurePings);
    SettingsWriteInt(s, "NoDataGreyLevel2", f.NoDataGreyLevel2);
    SettingsWriteInt(s, "ScopeBackgroundLevel", f.ScopeBackgroundLevel);
    SettingsWriteInt(s, "BottomTrackIndicatorOffset", f.BottomTrackIndicatorOffset);
    SettingsWriteInt(s, "RGBHeaveIndicator", f.RGBHeaveIndicator);
    SettingsWriteInt(s, "RGBPitch", f.RGBPitch);
    SettingsWriteInt(s, "FullScalePRDegrees", f.FullScalePRDegrees);
    SettingsWriteInt(s, "RGBRoll", f.RGBRoll);
    SettingsWriteInt(s, "RGBReflectionCoef", f.RGBReflectionCoef);
    SettingsWriteInt(s, "MarkPort", f.MarkPort);
    SettingsWriteInt(s, "serialKPPort", f.serialKPPort);
    SettingsWriteInt(s, "serialKPPortEnabled", f.serialKPPortEnabled);
    SettingsWriteInt(s, "serialKPBaud", f.serialKPBaud);
    SettingsWriteInt(s, "LabelWidth", f.LabelWidth);
    SettingsWriteInt(s, "NMEAantennaeO", f.NMEAantennaeO);
    SettingsWriteInt(s, "NMEAantennaeR", f.NMEAantennaeR);
    SettingsWriteInt(s, "GPSFlags", f.GPSFlags);
    SettingsWriteInt(s, "SalinityPPM", f.SalinityPPM);
}

// Call this before taking lock_, because both the test here and LoadSettings lock it themselves.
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

// Returns a copy that stays valid without the lock. The single-field getters each take their own
// copy, so a caller that needs several fields to agree should call Get once and use that result.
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
    // Compared after folding, so asking for 7 while the unit is 0 counts as no change and leaves
    // the counter alone.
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
    // Indexes tables of three entries, so a Change callback that writes UserUnits has to keep it
    // within 0..2.
    const int unit = GetUserUnits();
    return longLabel ? longLabels[unit] : shortLabels[unit];
}

// Continues from the stored number, so a saved mark of 41 makes the next one 42. The counter is
// raised once, in NoteEventMark, after the block has released the mutex that NoteEventMark locks
// again.
void GeneralSettings::NewEventMark(const std::string& annotation)
{
    LoadIfNeeded();
    {
        std::lock_guard hold(lock_);
        ++fields_.MarkNumber;
        TakeAnnotation(annotation);
    }
    NoteEventMark();
}

// Repeating the current number logs nothing, but the counter still rises, so a new annotation for
// the same mark is noticed.
void GeneralSettings::SetEventMark(int number, const std::string& annotation)
{
    LoadIfNeeded();
    {
        std::lock_guard hold(lock_);
        fields_.MarkNumber = number;
        TakeAnnotation(annotation);
    }
    NoteEventMark();
}

// Text that is empty or starts with a blank leaves the previous annotation in place. Longer text
// is cut: of 40 characters the first 31 stay.
void GeneralSettings::TakeAnnotation(const std::string& annotation)
{
    if (!annotation.empty() && annotation[0] != ' ')
        fields_.Annotation = annotation.substr(0, AnnotationMax);
}

void GeneralSettings::NoteEventMark()
{
    int mark = 0;
    bool log = false;
    {
        std::lock_guard hold(lock_);
        mark = fields_.MarkNumber;
        // Only the last logged number is remembered, so the sequence 5, 5, 6, 5 logs three lines.
        // Testing and storing under one lock keeps two threads from both logging the same new
        // mark.
        log = mark != loggedMark_;
        loggedMark_ = mark;
        ++changeCount_;
    }
    if (log)
        LogEventMark(mark);
}

void GeneralSettings::LogEventMark(int mark)
{
    // The longest line is 13 characters of text, 11 for the lowest int and the terminator, 25 in
    // all.
    char line[40];
    std::snprintf(line, sizeof line, "EVENT MARK : %d", mark);
    (log_ ? *log_ : vantu::MessageLog::Instance()).AddLine(line);
}

// The callback runs with lock_ held, so it must not call methods of this object that lock, such as
// Get or GetChangeCount; it has to work on the reference it is given.
bool GeneralSettings::Change(const std::function<bool(GeneralSettingsFields&)>& change)
{
    LoadIfNeeded();
    int mark = 0;
    bool log = false;
    {
        std::lock_guard hold(lock_);
        const int before = fields_.MarkNumber;
        // Returning false does not undo anything: fields the callback has written stay written,
        // but the counter does not move and display records are not told.
        if (!change(fields_))
            return false;
        ++changeCount_;
        mark = fields_.MarkNumber;
        // Comparing with before keeps unrelated edits silent. After loading mark 12, loggedMark_
        // is still -1, yet changing the sound speed logs nothing; moving the mark to 13 logs it
        // once.
        log = mark != before && mark != loggedMark_;
        if (log)
            loggedMark_ = mark;
    }
    if (log)
        LogEventMark(mark);
    return true;
}

// Loads first, so a caller's first stamp already includes the load and does not go stale because
// of it.
int GeneralSettings::GetChangeCount()
{
    LoadIfNeeded();
    std::lock_guard hold(lock_);
    return changeCount_;
}

} // namespace subbottom
