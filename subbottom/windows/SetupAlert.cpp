/*
 * Edits the alert limits, enables and speaker settings held by the status module. ExchangeData
 * ties each input control of the template to a field of AlertSettings in both directions: a
 * nonzero toControls fills the controls, zero reads them back. The page keeps no settings of its
 * own, so each exchange starts from a fresh copy out of status_ and hands it back whole if a
 * control changed it. GetChangeCount passes on the module's own count.
 */
#include "subbottom/windows/SetupAlert.h"

#include "core/windows/pages/PageExchange.h"
#include "subbottom/StatusAlertManager.h"

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;

namespace {

// The null text ends the list, not the value, since 0 is also the value of the first row. Picking
// "Altitude Sensor" stores -1 in AltDisplayNumber.
const PageChoice kAltitudeSources[] = {{0, "Bottom Tracker (0)"}, {-1, "Altitude Sensor"}, {0, nullptr}};
const PageChoice kRemoteInputs[] = {{0, "Remote ADC 0"}, {1, "Remote ADC 1"}, {2, "Remote ADC 2"},
                                    {3, "Remote ADC 3"}, {4, "Remote ADC 4"}, {5, "Remote ADC 5"},
                                    {6, "Remote ADC 6"}, {7, "Remote ADC 7"}, {0, nullptr}};

} // namespace

// An input control added here also needs an id in the header and a line in ExchangeData; without
// that line it would show but neither fill nor store anything.
const DialogTemplate SetupAlert::Template{174, "Alerts", 320, 218, kPage, {
    GroupBox("Alert Enables / Disables", 7, 7, 306, 148),
    AutoCheckBox(IdAltitude, "Altitude", 14, 21, 56, 10),
    Label("Source:", 74, 22, 28, 8),
    DropList(IdAltitudeSource, 104, 20, 96, 60),
    Label("Altitude Min:", 206, 22, 52, 8),
    Edit(IdAltitudeMin, 260, 20, 46, 12, Style::RightAlign),
    AutoCheckBox(IdRoll, "Roll", 14, 39, 56, 10),
    Label("Roll Min:", 74, 40, 34, 8),
    Edit(IdRollMin, 110, 38, 46, 12, Style::RightAlign),
    Label("Max:", 206, 40, 52, 8),
    Edit(IdRollMax, 260, 38, 46, 12, Style::RightAlign),
    AutoCheckBox(IdPitch, "Pitch", 14, 57, 56, 10),
    Label("Pitch Min", 74, 58, 34, 8),
    Edit(IdPitchMin, 110, 56, 46, 12, Style::RightAlign),
    Label("Max:", 206, 58, 52, 8),
    Edit(IdPitchMax, 260, 56, 46, 12, Style::RightAlign),
    AutoCheckBox(IdTemperature, "Temperature", 14, 75, 56, 10),
    Label("Deg C Max:", 206, 76, 52, 8),
    Edit(IdTemperatureMax, 260, 74, 46, 12, Style::RightAlign),
    AutoCheckBox(IdMisc, "Misc / Leak", 14, 93, 56, 10),
    Label("Source:", 74, 94, 28, 8),
    DropList(IdMiscSource, 104, 92, 72, 100),
    Label("Min:", 182, 94, 18, 8),
    Edit(IdMiscMin, 202, 92, 40, 12, Style::RightAlign),
    Label("Max:", 246, 94, 18, 8),
    Edit(IdMiscMax, 266, 92, 40, 12, Style::RightAlign),
    AutoCheckBox(IdDisk, "File Space", 14, 111, 56, 10),
    Label("Min Free MB:", 206, 112, 52, 8),
    Edit(IdMinFree, 260, 110, 46, 12, Style::RightAlign),
    AutoCheckBox(IdGps, "GPS", 14, 129, 56, 10),
    GroupBox("Speaker Control (0 to Disable)", 7, 160, 306, 34),
    Label("Interval ms:", 14, 176, 44, 8),
    Edit(IdBeepInterval, 60, 174, 44, 12, Style::RightAlign),
    Label("Tone in Hz:", 112, 176, 40, 8),
    Edit(IdBeepTone, 154, 174, 44, 12, Style::RightAlign),
    Label("Duration ms:", 206, 176, 46, 8),
    Edit(IdBeepDuration, 260, 174, 46, 12, Style::RightAlign),
}};

SetupAlert::SetupAlert(StatusAlertManager& status) : PropertyPage(Template), status_(status)
{
    RouteStandardControls();
}

// The base class sets the dialog up first; DoIO(1) then fills the controls, and the base's result
// is returned unchanged.
bool SetupAlert::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

int SetupAlert::GetChangeCount() { return status_.GetAlertChangeCount(); }

// Returns the change count of this pass. Without a window there are no controls to fill or read,
// so the result is 0.
int SetupAlert::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    AlertSettings a = status_.GetAlertSettings();
    ExchangeContext cx{0, this};
    PageExchangeValue(cx, toControls, IdAltitudeSource, kAltitudeSources, &a.AltDisplayNumber);
    PageExchangeFloat(cx, toControls, IdAltitudeMin, 0.0f, 10000.0f, &a.AltitudeWarningLevel, 1);
    PageExchangeCheckBool(cx, toControls, IdAltitude, &a.AltitudeWarningEnable);
    // Roll and pitch limits run from -180 to 180, so a negative minimum can pair with a positive
    // maximum, such as -15 and 15.
    PageExchangeFloat(cx, toControls, IdRollMin, -180.0f, 180.0f, &a.RollMin, 1);
    PageExchangeFloat(cx, toControls, IdRollMax, -180.0f, 180.0f, &a.RollMax, 1);
    PageExchangeCheckBool(cx, toControls, IdRoll, &a.RollWarningEnable);
    PageExchangeFloat(cx, toControls, IdPitchMin, -180.0f, 180.0f, &a.PitchMin, 1);
    PageExchangeFloat(cx, toControls, IdPitchMax, -180.0f, 180.0f, &a.PitchMax, 1);
    PageExchangeCheckBool(cx, toControls, IdPitch, &a.PitchWarningEnable);
    PageExchangeFloat(cx, toControls, IdTemperatureMax, -500.0f, 500.0f, &a.TemperatureMax, 1);
    PageExchangeCheckBool(cx, toControls, IdTemperature, &a.TemperatureWarningEnable);
    PageExchangeValue(cx, toControls, IdMiscSource, kRemoteInputs, &a.MiscChan);
    PageExchangeInt(cx, toControls, IdMiscMin, -32768, 32768, &a.MiscMin);
    PageExchangeInt(cx, toControls, IdMiscMax, -32768, 32768, &a.MiscMax);
    PageExchangeCheckBool(cx, toControls, IdMisc, &a.MiscWarningEnable);
    PageExchangeInt(cx, toControls, IdMinFree, 0, 1000000, &a.MinDiskFree);
    PageExchangeCheckBool(cx, toControls, IdDisk, &a.DiskWarningEnable);
    PageExchangeCheckBool(cx, toControls, IdGps, &a.GPSWarningEnable);
    // The speaker ranges start at 0 because the page offers 0 as the way to disable the sound.
    PageExchangeInt(cx, toControls, IdBeepInterval, 0, 100000, &a.BeepWarningInterval);
    PageExchangeInt(cx, toControls, IdBeepTone, 0, 10000, &a.BeepTone);
    PageExchangeInt(cx, toControls, IdBeepDuration, 0, 10000, &a.BeepDuration);
    // Written back as one set, so a limit and its enable that were edited together reach the
    // module in a single call.
    if (cx.changeCount)
        status_.SetAlertSettings(a);
    return cx.changeCount;
}

} // namespace subbottom
