/*
 * Edits a group of values in the shared general settings. ExchangeData takes a copy of all the
 * fields, runs this page's share of them to or from the controls, and on a change writes just that
 * share back through Change. The page keeps no settings of its own, so the change count it reports
 * is that of the general settings. The New Mark button bypasses the exchange and acts on the
 * general settings directly.
 */
#include "subbottom/windows/CfgDevices.h"

#include "core/windows/pages/PageExchange.h"
#include "subbottom/GeneralSettings.h"

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;

namespace {

// Meters are 0 and milliseconds 1 here, while the capture page stores 1 and 2 for its depth units,
// so the two tables cannot stand in for each other.
const PageChoice kUnits[] = {{0, "Meters (M)"}, {1, "Milli-Seconds (MS)"}, {0, nullptr}};
// Colours are Windows colour values with red in the lowest byte: 255 is full red, 16711680 full
// blue, and 35840 is 140 times 256, a medium green. Since 0 means Disabled, black is stored as
// 657930, which is 10 in each of the three parts.
const PageChoice kColours[] = {
    {0, "Disabled"}, {255, "Red"}, {35840, "Green"}, {16711680, "Blue"}, {657930, "Black"}, {0, nullptr}};
// The stored value is the scale in degrees itself, so a new entry needs a number that can be used
// as such.
const PageChoice kScales[] = {{5, "+- 05 Degrees"},
                              {10, "+- 10 Degrees"},
                              {20, "+- 20 Degrees"},
                              {40, "+- 40 Degrees"},
                              {0, nullptr}};
const PageChoice kTemperatureSources[] = {{0, "Manual Entry Below"}, {1, "From Sonar"}, {0, nullptr}};

} // namespace

// Control ids are unique within one page only: 1423 is the units list here and the depth units
// list on the capture page.
const DialogTemplate CfgDevices::Template{158, "Misc", 320, 226, kPage, {
    GroupBox("Display Units", 7, 7, 150, 92),
    Label("Units:", 14, 22, 50, 8),
    DropList(IdUnits, 70, 20, 80, 40),
    Label("Sound Speed M/S:", 14, 40, 60, 8),
    Edit(IdSoundSpeed, 100, 38, 50, 12, Style::RightAlign),
    Label("Annotation:", 14, 58, 44, 8),
    Edit(IdAnnotation, 60, 56, 90, 12, Style::AutoHScroll, 31),
    Label("Mark:", 14, 78, 24, 8),
    Edit(IdMark, 40, 76, 50, 12, Style::RightAlign),
    PushButton(IdNewMark, "New Mark", 96, 75, 54, 14),
    GroupBox("XY Plot Parameters", 163, 7, 150, 92),
    Label("Pitch", 170, 22, 60, 8),
    DropList(IdPitchColour, 236, 20, 70, 80),
    Label("Roll", 170, 40, 60, 8),
    DropList(IdRollColour, 236, 38, 70, 80),
    Label("Reflection Coef", 170, 58, 60, 8),
    DropList(IdCoefColour, 236, 56, 70, 80),
    Label("Pitch / Rolll Scale", 170, 76, 64, 8),
    DropList(IdScale, 236, 74, 70, 80),
    Label("Note: Reflection Coef Scale is 0 to - 40 DB", 170, 89, 140, 8),
    GroupBox("Track Indicators on Waterfall Display", 7, 104, 306, 54),
    Label("Track Indicator", 14, 119, 60, 8),
    DropList(IdTrackColour, 80, 117, 70, 80),
    Label("Heave Indicator", 170, 119, 60, 8),
    DropList(IdHeaveColour, 236, 117, 70, 80),
    Label("Bottom Track Indicator Offset:", 14, 139, 110, 8),
    Edit(IdTrackOffset, 126, 137, 40, 12, Style::RightAlign),
    GroupBox("Depth from Pressure  Estimator", 7, 163, 306, 58),
    Label("Temperature Source", 14, 178, 80, 8),
    DropList(IdTemperatureSource, 126, 176, 100, 40),
    Label("Manual Override Temperature Deg C:", 14, 194, 130, 8),
    Edit(IdTemperature, 150, 192, 40, 12, Style::RightAlign),
    Label("Salinity PPM:", 14, 208, 130, 8),
    Edit(IdSalinity, 150, 206, 40, 12, Style::RightAlign),
}};

// The general settings must be present and must outlive the page, since the button handler,
// GetChangeCount and ExchangeData use them without a test.
CfgDevices::CfgDevices(SetupPageServices services) : PropertyPage(Template), services_(std::move(services))
{
    // As the main frame's "New Mark": the general settings log it, the page
    // shows it at the next poll.
    On(BN_CLICKED, IdNewMark, [this] { services_.general->NewEventMark(); });
    RouteStandardControls();
}

bool CfgDevices::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    // The base page is set up first, then the controls get their first values.
    DoIO(1);
    return r;
}

// The count covers the general settings as a whole, so a change made outside this page moves it
// too.
int CfgDevices::GetChangeCount() { return services_.general->GetChangeCount(); }

int CfgDevices::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    // This is a copy, so nothing reaches the shared settings until Change runs below.
    GeneralSettingsFields g = services_.general->Get();
    ExchangeContext cx{0, this};
    PageExchangeValue(cx, toControls, IdUnits, kUnits, &g.UserUnits);
    PageExchangeInt(cx, toControls, IdSoundSpeed, 1400, 1700, &g.WaterSoundSpeed);
    PageExchangeString(cx, toControls, IdAnnotation, g.Annotation, int(GeneralSettings::AnnotationMax) + 2);
    PageExchangeInt(cx, toControls, IdMark, 0, 65500, &g.MarkNumber);
    PageExchangeValue(cx, toControls, IdPitchColour, kColours, &g.RGBPitch);
    PageExchangeValue(cx, toControls, IdRollColour, kColours, &g.RGBRoll);
    PageExchangeValue(cx, toControls, IdCoefColour, kColours, &g.RGBReflectionCoef);
    PageExchangeValue(cx, toControls, IdScale, kScales, &g.FullScalePRDegrees);
    PageExchangeValue(cx, toControls, IdTrackColour, kColours, &g.RGBBottomTrackIndicator);
    PageExchangeValue(cx, toControls, IdHeaveColour, kColours, &g.RGBHeaveIndicator);
    PageExchangeInt(cx, toControls, IdTrackOffset, 0, 1000, &g.BottomTrackIndicatorOffset, PageHex);
    PageExchangeValue(cx, toControls, IdTemperatureSource, kTemperatureSources, &g.TemperatureSource);
    // Temperature and salinity are whole numbers from 0 to 100, so a temperature of 12.5 cannot be
    // held.
    PageExchangeInt(cx, toControls, IdTemperature, 0, 100, &g.ManualOverrideTemperature);
    PageExchangeInt(cx, toControls, IdSalinity, 0, 100, &g.SalinityPPM);
    // The direction is not tested, so a change counted while filling the controls is stored as
    // well. The fields are copied one by one because the general settings hold others, such as
    // AltitudeSource, which this page must not put back to an older value. A field added to the
    // exchanges above must be added here too, or its edits are lost.
    if (cx.changeCount)
        services_.general->Change([&g](GeneralSettingsFields& f) {
            f.UserUnits = g.UserUnits;
            f.WaterSoundSpeed = g.WaterSoundSpeed;
            f.Annotation = g.Annotation;
            f.MarkNumber = g.MarkNumber;
            f.RGBPitch = g.RGBPitch;
            f.RGBRoll = g.RGBRoll;
            f.RGBReflectionCoef = g.RGBReflectionCoef;
            f.FullScalePRDegrees = g.FullScalePRDegrees;
            f.RGBBottomTrackIndicator = g.RGBBottomTrackIndicator;
            f.RGBHeaveIndicator = g.RGBHeaveIndicator;
            f.BottomTrackIndicatorOffset = g.BottomTrackIndicatorOffset;
            f.TemperatureSource = g.TemperatureSource;
            f.ManualOverrideTemperature = g.ManualOverrideTemperature;
            f.SalinityPPM = g.SalinityPPM;
            // True reports a change. This point is reached only with a change count above 0.
            return true;
        });
    return cx.changeCount;
}

} // namespace subbottom
