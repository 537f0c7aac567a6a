/*
 * Shows and stores five warning limits, each with an active and an audible switch. A table ties
 * the control ids of a warning to pointers to its fields in AlertSettings, so loading, comparing
 * and storing run the same code for all five. A handler reads the window into the members, changes
 * one field in a fresh copy of the settings, stores the whole copy and writes the members back.
 * The refresh compares the live settings with the shadow copy and reloads when a field differs.
 */
#include "configpages/windows/ConfigAlerts.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

// The member pointers name the fields to read and write in whichever AlertSettings object is at
// hand. The upper limit for a typed level is high; the lower one is 0 for all rows.
struct ConfigAlerts::Row {
    int active, audible, level;
    float AlertSettings::*levelField;
    std::int32_t AlertSettings::*enable;
    std::int32_t AlertSettings::*audibleEnable;
    double high;
};

// The position in this table is also the index into m_active, m_audible and m_level. The ids must
// agree with those given to the groups in Controls, or a row would bind to the wrong control.
const std::array<ConfigAlerts::Row, 5> ConfigAlerts::kRows = {{
    {1219, 1265, 1098, &AlertSettings::AltitudeWarningLevel, &AlertSettings::AltitudeWarningEnable,
     &AlertSettings::AltitudeWarningAudibleEnable, 2000},
    {1220, 1266, 1099, &AlertSettings::DepthWarningLevel, &AlertSettings::DepthWarningEnable,
     &AlertSettings::DepthWarningAudibleEnable, 9000},
    {1221, 1267, 1100, &AlertSettings::RollWarningLevel, &AlertSettings::RollWarningEnable,
     &AlertSettings::RollWarningAudibleEnable, 180},
    {1222, 1268, 1101, &AlertSettings::PitchWarningLevel, &AlertSettings::PitchWarningEnable,
     &AlertSettings::PitchWarningAudibleEnable, 180},
    {1223, 1269, 1102, &AlertSettings::TemperatureWarningLevel, &AlertSettings::TemperatureWarningEnable,
     &AlertSettings::TemperatureWarningAudibleEnable, 150},
}};

namespace {

constexpr std::uint32_t kHid = Style::Hidden;

// One warning group at (x, y).
std::vector<ControlTemplate> Group(const char* caption, const char* label, int active, int audible, int level, int x,
                                   int y, std::uint32_t style = 0)
{
    // The style goes into all five controls, so one argument hides a whole group.
    return {GroupBox(caption, x, y, 136, 60, style), AutoCheckBox(active, "Active", x + 7, y + 13, 60, 10, style),
            AutoCheckBox(audible, "Audible Alarm", x + 7, y + 25, 70, 10, style),
            Label(label, x + 7, y + 42, 90, 8, style), Edit(level, x + 98, y + 40, 32, 12, Style::RightAlign | style)};
}

std::vector<ControlTemplate> Controls()
{
    std::vector<ControlTemplate> c;
    // The temperature group is created hidden, not left out, so the fifth row's bindings and
    // exchange still have their controls.
    for (auto part : {Group("Minimum Altitude", "Minimum Altitude (M):", 1219, 1265, 1098, 7, 7),
                      Group("Maximum Depth", "Maximum Depth (M):", 1220, 1266, 1099, 150, 7),
                      Group("Maximum Roll", "Maximum Roll (degrees):", 1221, 1267, 1100, 7, 74),
                      Group("Maximum Ptch", "Maximum Pitch (degrees):", 1222, 1268, 1101, 150, 74),
                      Group("Maximum Temperature", "Maximum Temperature (C):", 1223, 1269, 1102, 293, 74, kHid)})
        c.insert(c.end(), part.begin(), part.end());
    c.push_back(DefPushButton(IDOK, "Done", 620, 122, 50, 14));
    return c;
}

}  // namespace

const DialogTemplate ConfigAlerts::Template{163, "Alert Configuration", 680, 143, kPopupCentred, Controls()};

ConfigAlerts::ConfigAlerts(const ConfigPageServices& services) : ConfigDialog(Template, services)
{
    // Outside every level's range: the first refresh loads.
    shadow_.AltitudeWarningLevel = -1.0f;
    // The index is captured by value because the handlers run long after the loop has ended.
    for (int i = 0; i < 5; ++i) {
        BindClick(kRows[i].active, [this, i] { OnCheck(i, false); });
        BindClick(kRows[i].audible, [this, i] { OnCheck(i, true); });
        BindEdit(kRows[i].level, [this, i] { OnLevel(i); });
    }
}

void ConfigAlerts::DoDataExchange(DataExchange& dx)
{
    for (int i = 0; i < 5; ++i) {
        dx.Check(kRows[i].active, m_active[i]);
        dx.Check(kRows[i].audible, m_audible[i]);
        dx.Text(kRows[i].level, m_level[i]);
    }
}

void ConfigAlerts::LoadFromSettings()
{
    // One copy serves both the shadow and the shown values, so the two cannot disagree if the
    // store changes meanwhile.
    const AlertSettings a = Alerts();
    shadow_ = a;
    for (int i = 0; i < 5; ++i) {
        m_active[i] = a.*kRows[i].enable;
        m_audible[i] = a.*kRows[i].audibleEnable;
        m_level[i] = FormatNumber("%6.1f", a.*kRows[i].levelField);
    }
    MarkShowAgain();
}

void ConfigAlerts::RefreshIfChanged()
{
    const AlertSettings a = Alerts();
    // One differing field reloads all rows, so the search ends at the first.
    for (const Row& r : kRows)
        if (a.*r.levelField != shadow_.*r.levelField || a.*r.enable != shadow_.*r.enable ||
            a.*r.audibleEnable != shadow_.*r.audibleEnable) {
            LoadFromSettings();
            break;
        }
    ShowAgain();
}

void ConfigAlerts::OnCheck(int row, bool audible)
{
    // The new tick must reach the members before it is read below.
    UpdateData(true);
    AlertSettings a = Alerts();
    std::int32_t AlertSettings::*field = audible ? kRows[row].audibleEnable : kRows[row].enable;
    const int value = (audible ? m_audible[row] : m_active[row]) ? 1 : 0;
    a.*field = value;
    // The shadow takes just this field. The next refresh then does not take the dialog's own
    // change for a foreign one, yet still notices other fields changed elsewhere.
    shadow_.*field = value;
    StoreAlerts(a);
    UpdateData(false);
}

void ConfigAlerts::OnLevel(int row)
{
    UpdateData(true);
    const Row& r = kRows[row];
    // A depth typed as 9500 is stored as 9000 and shown as "9000.0"; text without a number stores
    // nothing and the live level comes back.
    CommitFloat(
        m_level[row], "%6.1f", 0.0, r.high, [&] { return static_cast<double>(Alerts().*r.levelField); },
        [&](double v) {
            // The settings are fetched again at the moment of storing, so the other fields go back
            // with their current values.
            AlertSettings a = Alerts();
            a.*r.levelField = static_cast<float>(v);
            StoreAlerts(a);
        });
    UpdateData(false);
}

}  // namespace nerivade
