/*
 * Loads and saves the status and alert settings in the section "Status", using tables that tie
 * each key to a record field. Both directions walk the same tables, so a key cannot be read into
 * one field and written from another. The custom fields are handled by numbered keys, with their
 * texts cut to length both ways. The change counts are not stored; the caller sets them after a
 * load.
 */
#include "subbottom/StatusSettings.h"

#include "core/SettingsSection.h"

#include <string>

namespace subbottom {

using namespace nerivade;

namespace {

// A row joins a key to its field through a pointer to member, so a new integer item needs just a
// field and a row. The default applies when loading.
struct StatusKey {
    const char* key;
    std::int32_t StatusSettings::*field;
    std::int32_t defaultValue;
};

// The save order of the status items; the custom fields follow them.
constexpr StatusKey StatusKeys[] = {
    {"SUBFlags", &StatusSettings::SUBFlags, 1},
    {"Annotation", &StatusSettings::Annotation, 0},
    {"Mark", &StatusSettings::Mark, 0},
    {"Sample", &StatusSettings::Sample, 0},
    {"Depth", &StatusSettings::Depth, 1},
    {"PitchRoll", &StatusSettings::PitchRoll, 0},
    {"LatLong", &StatusSettings::LatLong, 1},
    {"Overflow", &StatusSettings::Overflow, 0},
    {"CourseSpeed", &StatusSettings::CourseSpeed, 0},
    {"Time", &StatusSettings::Time, 0},
    {"FontSize", &StatusSettings::FontSize, 22},
    {"StatusLines", &StatusSettings::StatusLines, 1},
    {"DepthEstimate", &StatusSettings::DepthEstimate, 0},
    {"Pressure", &StatusSettings::Pressure, 0},
    {"ReflectionCoef", &StatusSettings::ReflectionCoef, 0},
    {"TimeSource", &StatusSettings::TimeSource, 0},
    {"Temperature", &StatusSettings::Temperature, 0},
    {"KP", &StatusSettings::KP, 1},
};

// One alert key: an integer or a float field.
struct AlertKey {
    // Exactly one of the two pointers must be set in a row. The loops test the integer first and
    // otherwise use the float pointer unchecked, so a row with neither would go through a null
    // member pointer.
    const char* key;
    std::int32_t AlertSettings::*integer;
    float AlertSettings::*real;
};

// The key texts are the stored names: after renaming one, the value saved under the old name is no
// longer found. Defaults are not listed here because loading takes them from a fresh
// AlertSettings.
constexpr AlertKey AlertKeys[] = {
    {"AltDisplayNumber", &AlertSettings::AltDisplayNumber, nullptr},
    {"AltitudeWarningLevel", nullptr, &AlertSettings::AltitudeWarningLevel},
    {"AltitudeWarningEnable", &AlertSettings::AltitudeWarningEnable, nullptr},
    {"RollMin", nullptr, &AlertSettings::RollMin},
    {"RollMax", nullptr, &AlertSettings::RollMax},
    {"RollWarningEnable", &AlertSettings::RollWarningEnable, nullptr},
    {"PitchMin", nullptr, &AlertSettings::PitchMin},
    {"PitchMax", nullptr, &AlertSettings::PitchMax},
    {"PitchWarningEnable", &AlertSettings::PitchWarningEnable, nullptr},
    {"BeepWarningInterval", &AlertSettings::BeepWarningInterval, nullptr},
    {"TemperatureMax", nullptr, &AlertSettings::TemperatureMax},
    {"TemperatureWarningEnable", &AlertSettings::TemperatureWarningEnable, nullptr},
    {"BeepTone", &AlertSettings::BeepTone, nullptr},
    {"BeepDuration", &AlertSettings::BeepDuration, nullptr},
    {"MiscWarningEnable", &AlertSettings::MiscWarningEnable, nullptr},
    {"MiscMin", &AlertSettings::MiscMin, nullptr},
    {"MiscMax", &AlertSettings::MiscMax, nullptr},
    {"MiscChan", &AlertSettings::MiscChan, nullptr},
    {"DiskWarningEnable", &AlertSettings::DiskWarningEnable, nullptr},
    {"MinDiskFree", &AlertSettings::MinDiskFree, nullptr},
    {"GPSWarningEnable", &AlertSettings::GPSWarningEnable, nullptr},
};

// Numbering starts at 0, so the first field's key is "CustomEnable0".
std::string Key(const char* name, int n) { return name + std::to_string(n); }

// The text is taken by value, so the caller's string stays whole. The limit counts bytes, not
// displayed characters.
std::string Cut(std::string text, std::size_t max)
{
    if (text.size() > max)
        text.resize(max);
    return text;
}

// The label is built from DefaultDesc, so changing that constant changes the default description
// and label together.
std::string DefaultLabel() { return std::string("1,0,1,0|") + StatusSettings::DefaultDesc; }

} // namespace

StatusSettings::StatusSettings()
{
    for (int n = 0; n < CustomFields; ++n) {
        StatusCustomField& f = Custom[static_cast<std::size_t>(n)];
        // Field n starts on channel n. LoadStatusSettings repeats the channel, description and
        // label defaults as its fallbacks, so a change here has to be made there as well.
        f.Channel = n;
        f.Desc = DefaultDesc;
        f.Label = DefaultLabel();
    }
}

// Each listed field is overwritten, from the section or from its default, so what the records held
// before doesn't matter. Numbers are stored without a range check, and the code using them has to
// cope: an AltDisplayNumber of 9, for example, makes CheckAlerts skip the altitude.
void LoadStatusSettings(StatusSettings& status, AlertSettings& alerts)
{
    SettingsSection s;
    SettingsOpenSection(s, "Status");
    for (const StatusKey& k : StatusKeys)
        status.*k.field = SettingsReadInt(s, k.key, k.defaultValue);
    for (int n = 0; n < StatusSettings::CustomFields; ++n) {
        StatusCustomField& f = status.Custom[static_cast<std::size_t>(n)];
        f.Enable = SettingsReadInt(s, Key("CustomEnable", n), 0);
        f.Field = SettingsReadInt(s, Key("CustomFld", n), 169);
        f.Channel = SettingsReadInt(s, Key("CustomChn", n), n);
        f.Desc = Cut(SettingsReadString(s, Key("CustomDesc", n), StatusSettings::DefaultDesc), StatusCustomField::DescMax);
        // The temporary default label lives until the end of the whole statement, so its c_str()
        // stays valid during the read.
        f.Label = Cut(SettingsReadString(s, Key("CustomLabel", n), DefaultLabel().c_str()), StatusCustomField::LabelMax);
    }
    // The fallbacks come from a new record and not from the caller's, which may already hold
    // changed values.
    const AlertSettings defaults;
    for (const AlertKey& k : AlertKeys) {
        if (k.integer)
            alerts.*k.integer = SettingsReadInt(s, k.key, defaults.*k.integer);
        else
            alerts.*k.real = SettingsReadFloat(s, k.key, defaults.*k.real);
    }
}

// Both records are only read here, so the caller can pass copies and write without holding its
// lock, as the manager does.
void SaveStatusSettings(const StatusSettings& status, const AlertSettings& alerts)
{
    SettingsSection s;
    SettingsOpenSection(s, "Status");
    for (const StatusKey& k : StatusKeys)
        SettingsWriteInt(s, k.key, status.*k.field);
    for (int n = 0; n < StatusSettings::CustomFields; ++n) {
        const StatusCustomField& f = status.Custom[static_cast<std::size_t>(n)];
        SettingsWriteInt(s, Key("CustomEnable", n), f.Enable);
        // The manager's setter stores texts at any length, so they are cut again here to keep the
        // stored form within the limit. The record itself keeps the full text until the next load.
        SettingsWriteString(s, Key("CustomDesc", n), Cut(f.Desc, StatusCustomField::DescMax));
        SettingsWriteInt(s, Key("CustomFld", n), f.Field);
        SettingsWriteInt(s, Key("CustomChn", n), f.Channel);
        SettingsWriteString(s, Key("CustomLabel", n), Cut(f.Label, StatusCustomField::LabelMax));
    }
    for (const AlertKey& k : AlertKeys) {
        // The choice between integer and float must match the one in loading, or a value would be
        // written in one form and read in the other.
        if (k.integer)
            SettingsWriteInt(s, k.key, alerts.*k.integer);
        else
            SettingsWriteFloat(s, k.key, alerts.*k.real);
    }
}

} // namespace subbottom
