/*
 * Holds the one global settings record, moves it between memory and its section of the settings
 * file, and converts display ranges between samples and the user's units. Load fills a local copy
 * and swaps it in under the lock; the field accessors load first if nothing has been counted yet,
 * then read or change fields under the same lock. Each path that alters the record raises the
 * change count, which display records compare with their own stamp. The conversions at the end ask
 * the singleton for the current units and sound speed on each call.
 */
#include "vantu/GeneralSettings.h"

#include "core/SettingsSection.h"
#include "vantu/DisplayProcessingParameters.h"
#include "core/acquisition/MessageLog.h"

#include <cstdio>

namespace vantu {

using namespace nerivade;

namespace {

// The load defaults where a key is missing; the constructor's values differ.
GeneralSettingsFields LoadDefaults()
{
    // Fields not set here keep their constructor values as defaults, so a missing WaterSoundSpeed
    // still loads as 1500.
    GeneralSettingsFields d;
    d.HeaveScale = 1.0f;
    d.TemperatureGain = -0.0033235f;
    d.TemperatureOffset = -17.777779f;
    d.TemperatureChannel = 7;
    d.BottleTemperatureGain = -0.0033235f;
    d.BottleTemperatureOffset = -17.777779f;
    d.BottleTemperatureChannel = 5;
    d.PressureGain = 1.0f;
    d.RGBBottomTrackIndicator = 255;
    d.BottomTrackIndicatorOffset = 1;
    d.RGBHeaveIndicator = 0x00FF00;
    d.RGBPitch = 0xFF0000;
    d.RGBRoll = 255;
    return d;
}

// One table drives load and save of the plain keys.
struct IntKey {
    const char* key;
    std::int32_t GeneralSettingsFields::*field;
};
struct FloatKey {
    const char* key;
    float GeneralSettingsFields::*field;
};

constexpr IntKey IntKeys[] = {
    {"MarkNumber", &GeneralSettingsFields::MarkNumber},
    {"TemperatureChannel", &GeneralSettingsFields::TemperatureChannel},
    {"BottleTemperatureChannel", &GeneralSettingsFields::BottleTemperatureChannel},
    {"PressurePings", &GeneralSettingsFields::PressurePings},
    {"GPSFlags", &GeneralSettingsFields::GPSFlags},
    {"HeaveSensorSource", &GeneralSettingsFields::HeaveSensorSource},
    {"WaterSoundSpeed", &GeneralSettingsFields::WaterSoundSpeed},
    {"SedimentSoundSpeed", &GeneralSettingsFields::SedimentSoundSpeed},
    {"SoundSpeedSource", &GeneralSettingsFields::SoundSpeedSource},
    {"UserUnits", &GeneralSettingsFields::UserUnits},
    {"NoDataGreyLevel", &GeneralSettingsFields::NoDataGreyLevel},
    {"NoDataGreyLevel2", &GeneralSettingsFields::NoDataGreyLevel2},
    {"ScopeBackgroundLevel", &GeneralSettingsFields::ScopeBackgroundLevel},
    {"RGBBottomTrackIndicator", &GeneralSettingsFields::RGBBottomTrackIndicator},
    {"RGBHeaveIndicator", &GeneralSettingsFields::RGBHeaveIndicator},
    {"RGBPitch", &GeneralSettingsFields::RGBPitch},
    {"RGBRoll", &GeneralSettingsFields::RGBRoll},
    {"RGBRC", &GeneralSettingsFields::RGBRC},
    {"SummedChannel0", &GeneralSettingsFields::SummedChannel0},
    {"SummedChannel1", &GeneralSettingsFields::SummedChannel1},
    {"LabelWidth", &GeneralSettingsFields::LabelWidth},
};

constexpr FloatKey FloatKeys[] = {
    {"HeaveScale", &GeneralSettingsFields::HeaveScale},
    {"PitchBias", &GeneralSettingsFields::PitchBias},
    {"RollBias", &GeneralSettingsFields::RollBias},
    {"TemperatureGain", &GeneralSettingsFields::TemperatureGain},
    {"TemperatureOffset", &GeneralSettingsFields::TemperatureOffset},
    {"BottleTemperatureGain", &GeneralSettingsFields::BottleTemperatureGain},
    {"BottleTemperatureOffset", &GeneralSettingsFields::BottleTemperatureOffset},
    {"PressureGain", &GeneralSettingsFields::PressureGain},
    {"PressureOffset", &GeneralSettingsFields::PressureOffset},
};

// Older files carry the mounting offset under this key only.
constexpr const char* OldMountingOffsetKey = "PressureMountingOffsetMeters";

} // namespace

GeneralSettings& GeneralSettings::Instance()
{
    // Constructed on the first call; the language makes this initialisation happen once even when
    // threads race for it.
    static GeneralSettings settings;
    return settings;
}

void GeneralSettings::Start()
{
    // fetch_or hands back the earlier flags, so of several callers just the first gets past this
    // line.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        Load();
}

void GeneralSettings::Load()
{
    const GeneralSettingsFields d = LoadDefaults();
    // Built apart from fields_, so readers on other threads see either the old record or the
    // complete new one.
    GeneralSettingsFields f;
    SettingsSection s;
    SettingsOpenSection(s, "General");
    for (const IntKey& k : IntKeys)
        f.*k.field = SettingsReadInt(s, k.key, d.*k.field);
    for (const FloatKey& k : FloatKeys)
        f.*k.field = SettingsReadFloat(s, k.key, d.*k.field);
    f.Annotation = std::string(SettingsReadString(s, "Annotation", "")).substr(0, GeneralSettingsFields::AnnotationMax);
    // Read back from the key it is saved under; a file that has only the
    // older key still gives its value.
    const float oldOffset = SettingsReadFloat(s, OldMountingOffsetKey, d.PressureMountingOffset);
    f.PressureMountingOffset = SettingsReadFloat(s, "PressureMountingOffset", oldOffset);
    f.NMEAantennaeR = static_cast<std::int16_t>(SettingsReadInt(s, "NMEAantennaeR", 0));
    f.NMEAantennaeO = static_cast<std::int16_t>(SettingsReadInt(s, "NMEAantennaeO", 0));
    // Kept as a real in the file and truncated toward zero here: 2.9 loads as 2.
    f.BottomTrackIndicatorOffset =
        static_cast<std::int32_t>(SettingsReadFloat(s, "BottomTrackIndicatorOffset", float(d.BottomTrackIndicatorOffset)));
    // Units outside the three are taken as SetUserUnits takes them.
    f.UserUnits &= 3;
    if (f.UserUnits == 3)
        f.UserUnits = 0;
    {
        std::lock_guard l(lock_);
        fields_ = f;
    }
    flags_.fetch_or(Loaded);
    // The count leaves zero here, which stops LoadIfNeverCounted from loading again.
    ++changeCount_;
}

void GeneralSettings::Save()
{
    // Before a load the record may still hold constructor values, and writing them would replace
    // what the file has.
    if (!(flags_.load() & Loaded))
        return;
    const GeneralSettingsFields f = Get();
    SettingsSection s;
    SettingsOpenSection(s, "General");
    for (const IntKey& k : IntKeys)
        SettingsWriteInt(s, k.key, f.*k.field);
    for (const FloatKey& k : FloatKeys)
        SettingsWriteFloat(s, k.key, f.*k.field);
    SettingsWriteString(s, "Annotation", f.Annotation);
    SettingsWriteFloat(s, "PressureMountingOffset", f.PressureMountingOffset);
    SettingsWriteInt(s, "NMEAantennaeR", f.NMEAantennaeR);
    SettingsWriteInt(s, "NMEAantennaeO", f.NMEAantennaeO);
    SettingsWriteFloat(s, "BottomTrackIndicatorOffset", float(f.BottomTrackIndicatorOffset));
}

// Callers run this before they take lock_: Load locks the same non-recursive mutex, so a call with
// the lock held would deadlock. A count of zero means that no load or change has been counted yet.
void GeneralSettings::LoadIfNeverCounted()
{
    if (changeCount_.load() == 0)
        Load();
}

GeneralSettingsFields GeneralSettings::Get()
{
    LoadIfNeverCounted();
    std::lock_guard l(lock_);
    return fields_;
}

// The whole record is replaced, so a caller that wants to alter one field starts from Get. The
// lock is released before MarkChanged, which takes it again.
void GeneralSettings::Set(const GeneralSettingsFields& fields)
{
    LoadIfNeverCounted();
    {
        std::lock_guard l(lock_);
        fields_ = fields;
        if (fields_.Annotation.size() > GeneralSettingsFields::AnnotationMax)
            fields_.Annotation.resize(GeneralSettingsFields::AnnotationMax);
    }
    MarkChanged();
}

void GeneralSettings::MarkChanged()
{
    LoadIfNeverCounted();
    int mark = 0;
    bool logged = false;
    {
        // The comparison and the update of lastLoggedMark_ share one lock, so two threads cannot
        // both log the same new number; the log call waits until the lock is released.
        std::lock_guard l(lock_);
        if (fields_.MarkNumber != lastLoggedMark_) {
            lastLoggedMark_ = fields_.MarkNumber;
            mark = fields_.MarkNumber;
            logged = true;
        }
    }
    if (logged) {
        char text[40];
        std::snprintf(text, sizeof text, "EVENT MARK : %d", mark);
        MessageLog::Instance().AddLine(text);
    }
    ++changeCount_;
}

int GeneralSettings::SetUserUnits(int units)
{
    LoadIfNeverCounted();
    // The mask brings any int into 0 to 3: 6 becomes 2, and 7 becomes 3 and then 0.
    units &= 3;
    if (units == 3)
        units = 0;
    {
        std::lock_guard l(lock_);
        if (units == fields_.UserUnits)
            return 0;
        fields_.UserUnits = units;
    }
    ++changeCount_;
    return 1;
}

int GeneralSettings::GetUserUnits()
{
    LoadIfNeverCounted();
    std::lock_guard l(lock_);
    return fields_.UserUnits;
}

int GeneralSettings::GetWaterSoundSpeed()
{
    LoadIfNeverCounted();
    std::lock_guard l(lock_);
    return fields_.WaterSoundSpeed;
}

int GeneralSettings::GetSedimentSoundSpeed()
{
    LoadIfNeverCounted();
    std::lock_guard l(lock_);
    return fields_.SedimentSoundSpeed;
}

void GeneralSettings::SetWaterSoundSpeed(int metresPerSecond)
{
    LoadIfNeverCounted();
    {
        std::lock_guard l(lock_);
        // An unchanged speed returns without counting, so a sensor that repeats 1500 does not make
        // display records refresh.
        if (fields_.WaterSoundSpeed == metresPerSecond)
            return;
        fields_.WaterSoundSpeed = metresPerSecond;
    }
    ++changeCount_;
}

std::string GeneralSettings::GetUnitLabel(bool shortForm)
{
    static const char* const Short[] = {"M", "ms", "S"};
    static const char* const Long[] = {"M", "MS", "N"};
    const int u = GetUserUnits();
    const int i = u >= 0 && u <= 2 ? u : 0;
    return shortForm ? Short[i] : Long[i];
}

// Units 0 halve the two-way path: sample 1000 at 10000 samples a second and 1500 m/s is 1000 *
// 1500 / 20000 = 75 metres. Units 1 give 100 milliseconds for the same sample. In both a zero rate
// gives 0 instead of a division by zero.
double SampleToUserUnits(const WaterfallRecord& record, double sample)
{
    GeneralSettings& g = GeneralSettings::Instance();
    const double rate = record.SampleRate;
    switch (g.GetUserUnits()) {
    case 0:
        return rate != 0 ? sample * g.GetWaterSoundSpeed() / (2.0 * rate) : 0.0;
    case 1:
        return rate != 0 ? sample * 1000.0 / rate : 0.0;
    default:
        return sample;
    }
}

// The inverse of SampleToUserUnits: 75 metres at 10000 samples a second and 1500 m/s is 75 * 10000
// * 2 / 1500 = sample 1000. A zero speed gives sample 0.
int UserUnitsToSample(const WaterfallRecord& record, double value)
{
    GeneralSettings& g = GeneralSettings::Instance();
    const double rate = record.SampleRate;
    double sample = value;
    switch (g.GetUserUnits()) {
    case 0: {
        const int speed = g.GetWaterSoundSpeed();
        sample = speed != 0 ? value * rate * 2.0 / speed : 0.0;
        break;
    }
    case 1:
        sample = value * rate / 1000.0;
        break;
    default:
        break;
    }
    // Truncated toward zero, within the integer range.
    if (!(sample > -2147483648.0))
        return sample != sample ? 0 : -2147483647 - 1;
    // The cast below is undefined for values outside int, so both bounds must be tested first. The
    // negated test above also catches not-a-number, which becomes 0.
    if (sample >= 2147483647.0)
        return 2147483647;
    return static_cast<int>(sample);
}

// Milliseconds are two-way time: 100 ms at 1500 m/s is 0.1 * 1500 / 2 = 75 metres. The default
// case takes the value as a sample count and needs a positive rate.
double UserUnitsToMetres(const WaterfallRecord& record, double value)
{
    GeneralSettings& g = GeneralSettings::Instance();
    const double speed = g.GetWaterSoundSpeed();
    switch (g.GetUserUnits()) {
    case 0:
        return value;
    case 1:
        return value / 1000.0 * speed / 2.0;
    default:
        return record.SampleRate > 0 ? value * speed / (2.0 * record.SampleRate) : 0.0;
    }
}

} // namespace vantu
