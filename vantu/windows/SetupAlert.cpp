/*
 * Builds the alert page of the setup and moves its values between the controls and the
 * StatusSettingsStore. One table of switches feeds both the layout and part of the exchange,
 * pairing each check box with its bit in AlertFlags. Exchange works on a local copy of the
 * settings block and hands it back only when something changed; OnRefresh separately keeps the
 * read-only status line current.
 */
#include "vantu/windows/SetupAlert.h"

#include "platform/ui/DialogTemplate.h"
#include "vantu/StatusTexts.h"
#include "core/windows/pages/PageExchange.h"

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using A = SetupAlert;

// Each row is control id, bit of AlertFlags and label, in the order shown on the page. Exchange
// names the first six ids and bits again as literals, so a change to one of those must be made in
// both places.
const A::Switch A::Switches[] = {
    {1213, 2, "Enable Altitude"}, {1308, 0, "Enable Roll"}, {1215, 1, "Enable Pitch"},
    {1216, 3, "Enable Temperature"}, {1217, 4, "Enable Misc / Leak"}, {1218, 5, "Enable File Space"},
    {1219, 6, "Enable GPS"}, {1220, 7, "ADC Not Clipping"}, {1221, 8, "PC Speaker Beeps on Alerts"},
    {1222, 9, "Dropped Data (OF Counter)"}, {1225, 18, "Pressure Received"}, {1224, 17, "SVS Received"},
    {1223, 16, "Pitch Roll Received"},
};

namespace {

std::vector<ControlTemplate> AlertControls()
{
    struct Field {
        int id;
        const char* label;
    };
    const Field fields[] = {
        {A::IdAltitudeDisplay, "Display # or -1:"}, {A::IdAltitudeMin, "Altitude Min:"},
        {A::IdRollMin, "Roll Min:"}, {A::IdRollMax, "Roll Max:"}, {A::IdPitchMin, "Pitch Min:"},
        {A::IdPitchMax, "Pitch Max:"}, {A::IdTemperatureMax, "Deg C Max:"}, {A::IdMiscMin, "Min:"},
        {A::IdMiscMax, "Max:"}, {A::IdMiscChan, "IO Chan:"}, {A::IdMinFree, "Min Free MB:"},
        {A::IdInterval, "Interval ms:"}, {A::IdTone, "Tone in Hz:"}, {A::IdDuration, "Duration ms:"},
    };
    std::vector<ControlTemplate> c;
    int y = 6;
    // The 14 fields put the last row at y = 188, ending at 200; a 15th would start at 202 and run
    // into the status line at 206.
    for (const Field& f : fields) {
        c.push_back(Label(f.label, 6, y + 2, 64, 8));
        c.push_back(Edit(f.id, 72, y, 44, 12));
        y += 14;
    }
    c.push_back(Label("(-1 to Use Altitude Sensor)", 120, 8, 100, 8));
    y = 22;
    for (const A::Switch& s : A::Switches) {
        c.push_back(AutoCheckBox(s.id, s.label, 180, y, 124, 10));
        y += 13;
    }
    c.push_back(Edit(A::IdStatus, 6, 206, 298, 12, Style::ReadOnly | Style::AutoHScroll));
    return c;
}

// Must stay below Switches: AlertControls reads that table while this constant is being
// initialised.
const DialogTemplate kAlertPage{0, "Alerts", 310, 224, kPage, AlertControls()};

} // namespace

SetupAlert::SetupAlert(StatusSettingsStore& store) : SetupPage(kAlertPage), store_(store)
{
    RouteSetupControls(false);
}

int SetupAlert::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    // Read whole, so that any field without a control on this page keeps its value when the block
    // is stored.
    StatusAlertBlock s = store_.GetAlertSettings();
    ExchangeContext cx{0, this};
    PageExchangeInt(cx, toControls, IdAltitudeDisplay, -1, 9, &s.AltitudeDisplayNumber);
    PageExchangeFloat(cx, toControls, IdAltitudeMin, 0, 10000, &s.AltitudeWarningLevel, 1);
    PageExchangeCheckBit(cx, toControls, 1213, &s.AlertFlags, 2);
    PageExchangeFloat(cx, toControls, IdRollMin, -180, 180, &s.RollMin, 1);
    PageExchangeFloat(cx, toControls, IdRollMax, -180, 180, &s.RollMax, 1);
    PageExchangeCheckBit(cx, toControls, 1308, &s.AlertFlags, 0);
    PageExchangeFloat(cx, toControls, IdPitchMin, -180, 180, &s.PitchMin, 1);
    PageExchangeFloat(cx, toControls, IdPitchMax, -180, 180, &s.PitchMax, 1);
    PageExchangeCheckBit(cx, toControls, 1215, &s.AlertFlags, 1);
    PageExchangeInt(cx, toControls, IdInterval, 0, 100000, &s.BeepWarningInterval);
    PageExchangeFloat(cx, toControls, IdTemperatureMax, -500, 500, &s.TemperatureMax, 1);
    PageExchangeCheckBit(cx, toControls, 1216, &s.AlertFlags, 3);
    PageExchangeInt(cx, toControls, IdTone, 0, 10000, &s.BeepTone);
    PageExchangeInt(cx, toControls, IdDuration, 0, 10000, &s.BeepDuration);
    PageExchangeCheckBit(cx, toControls, 1217, &s.AlertFlags, 4);
    PageExchangeInt(cx, toControls, IdMiscMin, -32768, 32768, &s.MiscMin);
    PageExchangeInt(cx, toControls, IdMiscMax, -32768, 32768, &s.MiscMax);
    PageExchangeInt(cx, toControls, IdMiscChan, 0, 7, &s.MiscChan);
    PageExchangeCheckBit(cx, toControls, 1218, &s.AlertFlags, 5);
    PageExchangeInt(cx, toControls, IdMinFree, 0, 1000000, &s.MinDiskFree);
    // Finds the control through the table: bit 18 leads to 1225. A bit with no row there is passed
    // over without notice.
    for (int bit : {6, 7, 8, 9, 18, 17, 16})
        for (const Switch& sw : Switches)
            if (sw.bit == bit)
                PageExchangeCheckBit(cx, toControls, sw.id, &s.AlertFlags, bit);
    RememberOwnerCount();
    // Stores first, then exchanges towards the controls, so they show what the store now holds.
    // The nested call must count no changes, or the recursion goes on.
    if (cx.changeCount) {
        store_.SetAlertSettings(s);
        Exchange(1);
    }
    return cx.changeCount;
}

void SetupAlert::OnRefresh()
{
    StatusDataProcessor* processor = store_.Processor();
    const std::string text = processor ? processor->FormatAlertText() : FormatAlertText(store_.GetAlertFlags());
    // Compared first, so an unchanged text is not written again at each refresh.
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
}

} // namespace vantu
