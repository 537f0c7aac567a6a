/*
 * Edits the tow vehicle and the external feature switches, which live in the general settings.
 * Both dialogs write straight into the shared GeneralSettings object and call MarkChanged. Their
 * shadows hold the last loaded values, and RefreshIfChanged reloads when the live ones differ,
 * which includes the dialog's own edits.
 */
#include "configpages/windows/configTowVehicle.h"

#include "display/GeneralSettings.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate configTowVehicle::Template{329, "Tow Vehicle Selection", 680, 41, kPopupCentred, {
    GroupBox("Tow Vehicle", 7, 4, 160, 30),
    RadioButton(1235, "SB-BymS", 14, 17, 60, 10, Style::Group),
    RadioButton(1236, "SB-Cav", 84, 17, 60, 10),
    DefPushButton(IDOK, "Done", 620, 13, 50, 14),
}};

// Nothing is loaded here; the shadow starts at a value that is neither model, so the first refresh
// loads either of them.
configTowVehicle::configTowVehicle(const ConfigPageServices& services) : ConfigDialog(Template, services)
{
    BindClick(1235, [this] { OnVehicle(kFirstModel); });
    BindClick(1236, [this] { OnVehicle(kSecondModel); });
}

void configTowVehicle::DoDataExchange(DataExchange& dx) { dx.Radio(1235, m_vehicle); }

void configTowVehicle::LoadFromSettings()
{
    shadow_ = Config().general()->FishType;
    // Turns the stored model into a button index: 240 gives 0, 241 gives 1, and any other number
    // gives -1, which selects neither button.
    m_vehicle = shadow_ == kFirstModel ? 0 : shadow_ == kSecondModel ? 1 : -1;
    MarkShowAgain();
}

void configTowVehicle::RefreshIfChanged()
{
    if (Config().general()->FishType != shadow_)
        LoadFromSettings();
    ShowAgain();
}

// The model comes from the binding, not from m_vehicle; the first exchange still matters, because
// the last one would otherwise put the old selection back.
void configTowVehicle::OnVehicle(std::int32_t fishType)
{
    UpdateData(true);
    GeneralSettings& g = *Config().general();
    g.FishType = fishType;
    g.MarkChanged();
    UpdateData(false);
}

const DialogTemplate configTarget2::Template{314, "External Features Configuration", 680, 41, kPopupCentred, {
    AutoCheckBox(1219, "Enable Target Logging", 7, 15, 100, 10),
    AutoCheckBox(1220, "Enable Coverage Mapping", 117, 15, 110, 10),
    DefPushButton(IDOK, "Done", 620, 13, 50, 14),
}};

configTarget2::configTarget2(const ConfigPageServices& services) : ConfigDialog(Template, services)
{
    BindClick(1219, [this] { OnCheck(); });
    BindClick(1220, [this] { OnCheck(); });
    LoadFromSettings();
}

// The base runs first so that the controls exist before one is hidden, and its focus result is
// passed on unchanged. Type 48 loses the logging box, but the field stays in the exchange.
bool configTarget2::OnInitDialog()
{
    const bool focus = ConfigDialog::OnInitDialog();
    if (SystemType() == 48) {
        EnableControls({1219}, false);
        ShowControls({1219}, false);
    }
    return focus;
}

void configTarget2::DoDataExchange(DataExchange& dx)
{
    dx.Check(1219, m_logging);
    dx.Check(1220, m_mapping);
}

// Value and shadow are set from the same read, so the next refresh finds no difference until the
// settings move.
void configTarget2::LoadFromSettings()
{
    const GeneralSettings& g = *Config().general();
    shadowLogging_ = m_logging = g.TargetLogging;
    shadowMapping_ = m_mapping = g.CoverageMapping;
    MarkShowAgain();
}

void configTarget2::RefreshIfChanged()
{
    const GeneralSettings& g = *Config().general();
    if (g.TargetLogging != shadowLogging_ || g.CoverageMapping != shadowMapping_)
        LoadFromSettings();
    ShowAgain();
}

// Both boxes share this handler, and each click stores both values, so the exchange must come
// first to keep the other one current.
void configTarget2::OnCheck()
{
    UpdateData(true);
    GeneralSettings& g = *Config().general();
    g.TargetLogging = m_logging;
    g.CoverageMapping = m_mapping;
    g.MarkChanged();
    UpdateData(false);
}

}  // namespace nerivade
