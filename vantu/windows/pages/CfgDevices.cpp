/*
 * Edits the program-wide settings through one exchange routine that runs in both directions: it
 * copies the settings, passes the copy through the controls, and stores it back if a control
 * changed something. A remembered change count ties this to the poll, which reloads the controls
 * when the settings were changed elsewhere. The poll also refreshes three read-only lines that
 * take no part in the exchange.
 */
#include "vantu/windows/pages/CfgDevices.h"

#include "vantu/GeneralSettings.h"
#include "core/windows/pages/PageExchange.h"
#include "vantu/windows/pages/SetupDevices.h"

#include <cstdio>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Black is one step above pure black: 0 means the indicator is off.
const PageChoice kColours[] = {{0, "Disabled"}, {65793, "Black"},    {255, "Red"},         {65280, "Green"},
                               {16711680, "Blue"}, {65535, "Yellow"}, {16711935, "Magenta"}, {0, nullptr}};
// The list ends at the null label, not at the key, since 0 is itself a valid choice.
const PageChoice kUnits[] = {{0, "Meters"}, {1, "MS"}, {2, "Samples"}, {0, nullptr}};
const PageChoice kSoundSpeedSources[] = {{0, "Manual Entry"}, {1, "SVS"}, {0, nullptr}};

// Compares first because it runs on each poll; rewriting the same text would repaint the control
// and disturb a selection in it.
void ShowLine(Dialog& page, int id, const std::string& text)
{
    if (page.GetDlgItemText(id) != text)
        page.SetDlgItemText(id, text);
}

} // namespace

const DialogTemplate CfgDevices::Template{158, "Misc", 300, 200, kPage, {
    Label("Units", 7, 9, 30, 8),
    DropList(IdUnits, 40, 7, 60, 60),
    Label("Sound Speed", 110, 9, 45, 8),
    DropList(IdSoundSpeedSource, 158, 7, 70, 40),
    Label("M/S:", 234, 9, 18, 8),
    Edit(IdSoundSpeed, 252, 7, 40, 12, Style::RightAlign),
    Label("Mark:", 7, 27, 30, 8),
    Edit(IdMark, 40, 25, 50, 12, Style::RightAlign),
    Label("Annotation:", 100, 27, 45, 8),
    Edit(IdAnnotation, 148, 25, 144, 12, Style::AutoHScroll),
    Label("Pitch Color:", 7, 45, 45, 8),
    DropList(IdPitchColour, 55, 43, 60, 100),
    Label("Roll Color:", 125, 45, 40, 8),
    DropList(IdRollColour, 168, 43, 60, 100),
    Label("RC Color:", 7, 63, 45, 8),
    DropList(IdRcColour, 55, 61, 60, 100),
    Label("Heave Indicator Color", 125, 63, 80, 8),
    DropList(IdHeaveColour, 208, 61, 60, 100),
    Label("Track Indicator Color", 7, 81, 80, 8),
    DropList(IdTrackColour, 90, 79, 60, 100),
    Label("Bottom Track Indicator Offset (0 to Disable):", 7, 99, 170, 8),
    Edit(IdIndicatorOffset, 180, 97, 40, 12, Style::RightAlign),
    PushButton(IdDevices, "Misc Devices Setup ...", 7, 116, 100, 14),
    Edit(IdReadout, 7, 150, 286, 12, Style::ReadOnly | Style::AutoHScroll),
    Edit(IdHeaderWords, 7, 166, 286, 12, Style::ReadOnly),
    Edit(IdSensors, 7, 182, 286, 12, Style::ReadOnly),
}};

CfgDevices::CfgDevices(DevicePageServices services) : PropertyPage(Template), services_(std::move(services))
{
    On(BN_CLICKED, IdDevices, [this] { OpenDevices(); });
    RouteStandardControls();
}

// The first fill comes after the base call, when the controls can be written.
bool CfgDevices::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

void CfgDevices::OpenDevices()
{
    SetupDevices dialog(services_, this);
    dialog.DoModal();
}

int CfgDevices::GetChangeCount() { return services_.general->GetChangeCount(); }

// With toControls 1 the settings go to the controls. Without a window nothing is exchanged and the
// result is 0, meaning no change.
int CfgDevices::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    GeneralSettings& general = *services_.general;
    // Read before the fields: if the settings change between the two calls, the remembered count
    // is already old and the next poll reloads.
    generalCount_ = general.GetChangeCount();
    GeneralSettingsFields f = general.Get();
    ExchangeContext cx{0, this};
    PageExchangeInt(cx, toControls, IdMark, 0, 999999, &f.MarkNumber);
    PageExchangeInt(cx, toControls, IdSoundSpeed, 10, 10000, &f.WaterSoundSpeed);
    PageExchangeInt(cx, toControls, IdIndicatorOffset, 0, 1000, &f.BottomTrackIndicatorOffset, PageHex);
    PageExchangeValue(cx, toControls, IdPitchColour, kColours, &f.RGBPitch);
    PageExchangeValue(cx, toControls, IdRollColour, kColours, &f.RGBRoll);
    PageExchangeValue(cx, toControls, IdRcColour, kColours, &f.RGBRC);
    PageExchangeValue(cx, toControls, IdUnits, kUnits, &f.UserUnits);
    PageExchangeValue(cx, toControls, IdSoundSpeedSource, kSoundSpeedSources, &f.SoundSpeedSource);
    // By now the field holds the chosen source in either direction, so the speed can be typed just
    // while the source is 0, Manual Entry.
    GetDlgItem(IdSoundSpeed).EnableWindow(f.SoundSpeedSource == 0);
    PageExchangeValue(cx, toControls, IdHeaveColour, kColours, &f.RGBHeaveIndicator);
    PageExchangeValue(cx, toControls, IdTrackColour, kColours, &f.RGBBottomTrackIndicator);
    // The field holds at most AnnotationMax characters.
    PageExchangeString(cx, toControls, IdAnnotation, f.Annotation, int(GeneralSettingsFields::AnnotationMax) + 2);
    if (cx.changeCount) {
        general.Set(f);
        // Takes over the count left by the page's own Set; otherwise the next poll would see it as
        // a change from elsewhere and reload again. The refresh then shows the values as stored.
        generalCount_ = general.GetChangeCount();
        DoIO(1);
    }
    return cx.changeCount;
}

// Even eight 32-bit values of 11 characters fit: 88 plus 7 spaces and the terminator make exactly
// 96.
std::string CfgDevices::HeaderWordsLine(const SonarStatusSnapshot& status)
{
    // The newest ping header's eight words at 90 to 104.
    const auto& w = status.Analog;
    char text[96];
    std::snprintf(text, sizeof text, "%6d %6d %6d %6d %6d %6d %6d %6d", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    return text;
}

// The snapshot holds scaled integers, and the divisors are doubles to keep the fraction. A
// Temperature10 of 215 prints as 21.50C and a DepthmM of 12500 as 12.500M.
std::string CfgDevices::SensorLine(const SonarStatusSnapshot& status)
{
    char text[128];
    std::snprintf(text, sizeof text, "%9.2fC, %7.3fPSI, %8.3fM d, %8.3fM a", status.Temperature10 / 10.0,
                  status.PressurePSI1000 / 1000.0, status.DepthmM / 1000.0, status.AltitudemM / 1000.0);
    return text;
}

void CfgDevices::OnPollVisible()
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    // The count starts at -1 and is set by each exchange that has a window, so a difference means
    // the controls are out of date.
    if (services_.general->GetChangeCount() != generalCount_)
        DoIO(1);
    // Both sources are optional, and calling an empty std::function would throw.
    if (services_.readout)
        ShowLine(*this, IdReadout, services_.readout());
    if (services_.status) {
        // Fetched once so that both lines describe the same moment.
        const SonarStatusSnapshot status = services_.status();
        ShowLine(*this, IdHeaderWords, HeaderWordsLine(status));
        ShowLine(*this, IdSensors, SensorLine(status));
    }
}

} // namespace vantu
