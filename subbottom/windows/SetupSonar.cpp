/*
 * Edits settings of three owners on one page: the multi-ping record, the general settings and the
 * sonar settings. ExchangeData takes a copy of each record, moves values between the copies and
 * the controls, and writes back the records in which a change was counted. Loading and saving use
 * the same code, with toControls giving the direction. The summed change count tells when a reload
 * is due, and the status line is refreshed separately while the page is visible.
 */
#include "subbottom/windows/SetupSonar.h"

#include "core/windows/pages/PageExchange.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/SonarIF.h"

#include <cstdio>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;

namespace {

// The number is the stored value and the null text ends the list, so new choices go before the
// last entry. Value 0 also switches off the multi-ping edits in ExchangeData.
const PageChoice kAlgorithms[] = {{0, "No Multiping (Disabled)"},
                                  {1, "Multiping Active (Based on Altitude Source)"},
                                  {2, "Bottom Location Ping Rate, One Ping In Water"},
                                  {0, nullptr}};
const PageChoice kSources[] = {{0, "No Altitude (0)"},         {1, "NMEA DBT Message    "},
                               {2, "Altitude Sensor In Fish"}, {3, "Estimated Altitude"},
                               {4, "Bottom Tracker"},          {0, nullptr}};

} // namespace

// The hidden edits for the maximum ping rate and the tracker channel still take part in
// ExchangeData, so they have to stay in the template even though the user does not see them.
const DialogTemplate SetupSonar::Template{169, "Sonar Control Page 2", 320, 218, kPage, {
    GroupBox("Multiping Controller", 7, 7, 306, 94),
    Label("Algorithm:", 14, 21, 40, 8),
    DropList(IdAlgorithm, 56, 19, 250, 60),
    Label("Bottom Location Ping Rate Hertz", 14, 38, 126, 8),
    Edit(IdBottomRate, 142, 36, 40, 12, Style::RightAlign),
    Label("Watercolumn Depth Per Ping Meters", 14, 54, 126, 8),
    Edit(IdWaterDepth, 142, 52, 40, 12, Style::RightAlign),
    Label("SB Depth Per Ping Meters", 14, 70, 126, 8),
    Edit(IdSbDepth, 142, 68, 40, 12, Style::RightAlign),
    Label("Update Interval in Seconds:", 188, 38, 98, 8),
    Edit(IdInterval, 286, 36, 20, 12, Style::RightAlign),
    Label("Max Pulses In Water", 188, 54, 98, 8),
    Edit(IdMaxPulses, 286, 52, 20, 12, Style::RightAlign),
    Label("Max Ping Rate", 188, 70, 98, 8, Style::Hidden),
    Edit(IdMaxRate, 286, 68, 20, 12, Style::RightAlign | Style::Hidden),
    Edit(IdStatus, 14, 85, 292, 12, Style::ReadOnly),
    GroupBox("Altitude Source Selection", 7, 106, 306, 46),
    Label("Source", 14, 120, 30, 8),
    DropList(IdSource, 46, 118, 112, 80),
    Label("Estimated Altitude In Meters", 166, 120, 98, 8),
    Edit(IdEstimated, 266, 118, 40, 12, Style::RightAlign),
    Label("BT Altitude Chan:", 14, 136, 60, 8, Style::Hidden),
    Edit(IdTrackChannel, 76, 134, 30, 12, Style::RightAlign | Style::Hidden),
    GroupBox("Reflection Coef Calibration", 7, 156, 306, 32),
    Label("Coef Current Value in DB", 14, 170, 88, 8),
    Edit(IdCoef, 104, 168, 40, 12, Style::RightAlign),
    PushButton(IdApplyCoef, "Apply Changes in  Coef To Current Pulse", 150, 167, 156, 14),
    AutoCheckBox(IdEnableControl, "Enable Sonar Control (If not checked commands are ignored)", 7, 194, 240, 10),
    Label("When not checked topside is a slave (display only)", 19, 206, 228, 8),
}};

SetupSonar::SetupSonar(SetupPageServices services) : PropertyPage(Template), services_(std::move(services))
{
    // Sends the coefficient from the stored settings, not the text in the edit, so a typed value
    // counts only once ExchangeData has stored it.
    On(BN_CLICKED, IdApplyCoef, [this] {
        services_.sonar->SendReflectionCoef(services_.sonar->GetSettings().ReflectionCoef);
    });
    RouteStandardControls();
}

bool SetupSonar::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    // The first load comes after the base class has set up the dialog, because ExchangeData does
    // nothing without a window.
    DoIO(1);
    return r;
}

int SetupSonar::GetChangeCount()
{
    // One number stands for four sources, so a move in one of them shows up in the sum. The
    // storage count belongs here because playback decides which controls are enabled.
    return services_.multiPing.changeCount() + services_.general->GetChangeCount()
        + services_.sonar->GetSettingsChangeCount() + services_.storageChangeCount();
}

int SetupSonar::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    MultiPingFields mp = services_.multiPing.get();
    SubsystemSettings s = services_.sonar->GetSettings();
    GeneralSettingsFields g = services_.general->Get();

    // Multi-ping fields are written only when their record moved, so a
    // reload for another cause keeps what is being typed there.
    const int count = services_.multiPing.changeCount();
    // Direction 0 reads the controls. The stored count starts at -1, so with a count of 0 the
    // first load differs and fills the fields. A later load with the count still 0 keeps direction
    // 0: the multi-ping edits are read into the copy, not overwritten, and a changed value is
    // saved below.
    int direction = 0;
    if (count != multiPingCount_) {
        direction = toControls;
        multiPingCount_ = count;
    }
    // There is one context per owner, so that a change to one record does not cause a write to the
    // other two.
    ExchangeContext mcx{0, this};
    PageExchangeValue(mcx, direction, IdAlgorithm, kAlgorithms, &mp.Algorithm);
    PageExchangeFloat(mcx, direction, IdWaterDepth, 0.0f, 10000.0f, &mp.WatercolumnDepthPerPing, 1);
    PageExchangeFloat(mcx, direction, IdSbDepth, 0.0f, 10000.0f, &mp.SBDepthPerPing, 1);
    PageExchangeFloat(mcx, direction, IdBottomRate, 0.1f, 100.0f, &mp.BottomLocationPingRate, 1);
    PageExchangeInt(mcx, direction, IdInterval, 1, 120, &mp.UpdateInterval);
    PageExchangeFloat(mcx, direction, IdMaxRate, 0.0f, 100.0f, &mp.MPMaxPingRate, 1);
    PageExchangeInt(mcx, direction, IdMaxPulses, 1, 5, &mp.MaxPulsesInWater);

    ExchangeContext scx{0, this};
    PageExchangeScaled(scx, toControls, IdCoef, -2000, 2000, &s.ReflectionCoef, 1);
    PageExchangeCheckBool(scx, toControls, IdEnableControl, &s.EnableControl);
    ExchangeContext gcx{0, this};
    PageExchangeValue(gcx, toControls, IdSource, kSources, &g.AltitudeSource);
    PageExchangeFloat(gcx, toControls, IdEstimated, 0.0f, 10000.0f, &g.EstimatedAltitude, 1);
    PageExchangeInt(gcx, toControls, IdTrackChannel, 0, 255, &g.AltitudeSourceChannel);

    if (mcx.changeCount)
        services_.multiPing.set(mp);
    // Copies just the three fields shown here into the current record, so other general settings
    // changed since the copy was taken are not put back.
    if (gcx.changeCount)
        services_.general->Change([&g](GeneralSettingsFields& f) {
            f.AltitudeSource = g.AltitudeSource;
            f.EstimatedAltitude = g.EstimatedAltitude;
            f.AltitudeSourceChannel = g.AltitudeSourceChannel;
            return true;
        });
    if (scx.changeCount) {
        services_.sonar->SetSettings(s);
        // Only these two show the stored value again (a clamp, or text that
        // did not parse); the other controls keep what is being typed.
        s = services_.sonar->GetSettings();
        ExchangeContext shown{0, this};
        PageExchangeScaled(shown, 1, IdCoef, -2000, 2000, &s.ReflectionCoef, 1);
        PageExchangeCheckBool(shown, 1, IdEnableControl, &s.EnableControl);
    }

    const bool playback = services_.playbackActive();
    // Tests the source as it stands after the exchange, so picking "Estimated Altitude" (3) opens
    // the edit in the same call. This edit does not depend on playback.
    GetDlgItem(IdEstimated).EnableWindow(g.AltitudeSource == 3);
    for (int id : {IdTrackChannel, IdCoef, IdApplyCoef, IdEnableControl, IdAlgorithm})
        GetDlgItem(id).EnableWindow(!playback);
    // These need both an algorithm other than 0 and no playback, while the algorithm list itself
    // needs only the latter; otherwise multi-ping could not be switched on again.
    for (int id : {IdWaterDepth, IdSbDepth, IdBottomRate, IdInterval, IdMaxRate, IdMaxPulses})
        GetDlgItem(id).EnableWindow(!playback && mp.Algorithm != 0);
    // Sonar changes are not part of the result; they were stored and shown again above.
    return mcx.changeCount + gcx.changeCount;
}

void SetupSonar::OnPollVisible()
{
    const MultiPingStatus st = services_.multiPing.status();
    char text[128];
    // The result counter is shown modulo 20, so it runs from 0 to 19 and 45 appears as 5. It is
    // there to show movement, not a total.
    std::snprintf(text, sizeof text, "Pings In Water %d, Altitude %7.1f, Rate %7.1f Update %d", st.pulsesInWater,
                  st.meanAltitude, services_.sonar->GetPingRateReply(), st.resultCounter % 20);
    // The text is set only when it differs, which spares the control a needless redraw on each
    // poll.
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
}

} // namespace subbottom
