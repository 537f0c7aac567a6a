/*
 * Moves the custom field and alert blocks between memory and one settings section. Loading and
 * saving walk the same two tables for the alert values and build the numbered custom keys with the
 * same helper, so both sides agree on the key names. Reads pass values from freshly built blocks
 * as their defaults, except for a label, whose default is made from the description just read. The
 * change counts are neither read nor written, so a load leaves the caller's counts as they were.
 */
#include "vantu/StatusSettings.h"

#include "core/SettingsSection.h"

#include <string>

namespace vantu {

using namespace nerivade;

namespace {

constexpr const char* DefaultDesc[StatusCustomBlock::Fields] = {
    "SBW %", "Reserved %", "SLPW %", "SLSW %", "SHPW %", "SHPS %", "Reserved %", "Reserved %",
};

std::string Cut(std::string s, std::size_t max)
{
    if (s.size() > max)
        s.resize(max);
    return s;
}

// Numbers a key by field index: name "CustomDesc" with i = 3 gives "CustomDesc3".
std::string Key(const char* name, int i) { return name + std::to_string(i); }

// Ties a settings key to the member it fills, so that one loop can load or save all values of this
// type.
struct IntKey {
    const char* key;
    std::int32_t StatusAlertBlock::*field;
};
struct FloatKey {
    const char* key;
    float StatusAlertBlock::*field;
};

// A row added here is both loaded and saved. Renaming a key means that a value stored under the
// old name is no longer read.
constexpr IntKey AlertInts[] = {
    {"AlertFlags", &StatusAlertBlock::AlertFlags},
    {"AltitudeDisplayNumber", &StatusAlertBlock::AltitudeDisplayNumber},
    {"MinDiskFree", &StatusAlertBlock::MinDiskFree},
    {"MiscMin", &StatusAlertBlock::MiscMin},
    {"MiscMax", &StatusAlertBlock::MiscMax},
    {"MiscChan", &StatusAlertBlock::MiscChan},
    {"BeepWarningInterval", &StatusAlertBlock::BeepWarningInterval},
    {"BeepTone", &StatusAlertBlock::BeepTone},
    {"BeepDuration", &StatusAlertBlock::BeepDuration},
};
constexpr FloatKey AlertFloats[] = {
    {"AltitudeWarningLevel", &StatusAlertBlock::AltitudeWarningLevel},
    {"RollMin", &StatusAlertBlock::RollMin},
    {"RollMax", &StatusAlertBlock::RollMax},
    {"PitchMin", &StatusAlertBlock::PitchMin},
    {"PitchMax", &StatusAlertBlock::PitchMax},
    {"TemperatureMax", &StatusAlertBlock::TemperatureMax},
};

} // namespace

StatusCustomBlock::StatusCustomBlock()
{
    for (int i = 0; i < Fields; ++i) {
        StatusCustomField& f = Custom[static_cast<std::size_t>(i)];
        f.Channel = i;
        f.Desc = DefaultDesc[i];
        // The head "1,0,1,0" means scale 1, offset 0, width 1 and no decimals. With "SBW %" as the
        // text, a value of 42 reads "SBW 42", because a '%' at the end stands for the number.
        f.Label = Cut(std::string("1,0,1,0|") + DefaultDesc[i], StatusCustomField::LabelMax);
    }
}

void LoadStatusSettings(StatusCustomBlock& custom, StatusAlertBlock& alerts)
{
    // Defaults come from new blocks, not from what the caller passes in, so earlier values in the
    // caller's blocks are never offered as defaults.
    const StatusCustomBlock defaults;
    const StatusAlertBlock alertDefaults;
    SettingsSection s;
    SettingsOpenSection(s, "Status");
    custom.FontSize = SettingsReadInt(s, "FontSize", defaults.FontSize);
    custom.StatusLines = SettingsReadInt(s, "StatusLines", defaults.StatusLines);
    custom.Flags = SettingsReadInt(s, "Flags", defaults.Flags);
    for (int i = 0; i < StatusCustomBlock::Fields; ++i) {
        const StatusCustomField& d = defaults.Custom[static_cast<std::size_t>(i)];
        StatusCustomField& f = custom.Custom[static_cast<std::size_t>(i)];
        f.Enable = SettingsReadInt(s, Key("CustomEnable", i), d.Enable);
        f.Desc = Cut(SettingsReadString(s, Key("CustomDesc", i), d.Desc.c_str()), StatusCustomField::DescMax);
        f.Field = SettingsReadInt(s, Key("CustomFld", i), d.Field);
        f.Channel = SettingsReadInt(s, Key("CustomChn", i), d.Channel);
        // Must follow the read of Desc: the default label then carries the operator's own
        // description instead of the built-in one.
        const std::string label = std::string("1,0,1,0|") + f.Desc;
        f.Label = Cut(SettingsReadString(s, Key("CustomLabel", i), label.c_str()), StatusCustomField::LabelMax);
    }
    for (const IntKey& k : AlertInts)
        alerts.*k.field = SettingsReadInt(s, k.key, alertDefaults.*k.field);
    for (const FloatKey& k : AlertFloats)
        alerts.*k.field = SettingsReadFloat(s, k.key, alertDefaults.*k.field);
}

void SaveStatusSettings(const StatusCustomBlock& custom, const StatusAlertBlock& alerts)
{
    SettingsSection s;
    SettingsOpenSection(s, "Status");
    SettingsWriteInt(s, "FontSize", custom.FontSize);
    SettingsWriteInt(s, "StatusLines", custom.StatusLines);
    SettingsWriteInt(s, "Flags", custom.Flags);
    for (int i = 0; i < StatusCustomBlock::Fields; ++i) {
        const StatusCustomField& f = custom.Custom[static_cast<std::size_t>(i)];
        SettingsWriteInt(s, Key("CustomEnable", i), f.Enable);
        SettingsWriteString(s, Key("CustomDesc", i), f.Desc);
        SettingsWriteInt(s, Key("CustomFld", i), f.Field);
        SettingsWriteInt(s, Key("CustomChn", i), f.Channel);
        SettingsWriteString(s, Key("CustomLabel", i), f.Label);
    }
    for (const IntKey& k : AlertInts)
        SettingsWriteInt(s, k.key, alerts.*k.field);
    for (const FloatKey& k : AlertFloats)
        SettingsWriteFloat(s, k.key, alerts.*k.field);
}

} // namespace vantu
