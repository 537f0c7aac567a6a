/*
 * Edits one display's record in the display parameter store and follows the record when it changes
 * elsewhere. Exchange moves values between record and controls inside Modify, with busy_ shutting
 * out the nested calls that writing to the controls can cause. Spin steps and the Norm button skip
 * the controls and alter the record directly. Refresh, called on the sheet's timer, shows a moved
 * bottom value, carries out a store left waiting in pending_, and reloads the page when the change
 * count differs from the one last shown.
 */
#include "subbottom/windows/CfgDisplay.h"

#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/EnterFlags.h"
#include "core/windows/pages/PageExchange.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/SonarIF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;

namespace {

// Exchange enables these together, and only while the altitude source in the general settings is
// BottomTrackerSource.
constexpr int kTrackerControls[] = {CfgDisplay::IdBottom,      CfgDisplay::IdBottomSpin,  CfgDisplay::IdSearchRange,
                                    CfgDisplay::IdThreshold,   CfgDisplay::IdMinAltitude, CfgDisplay::IdMaxAltitude,
                                    CfgDisplay::IdTrackTime};

} // namespace

// The zoom field is read-only and changes through its spin alone. The channel label and field
// start hidden, and OnInitDialog decides whether they appear.
const DialogTemplate CfgDisplay::Template{159, "Display", 320, 236, kPage, {
    Label("Gain:", 7, 11, 68, 8),
    Edit(IdGain, 78, 9, 40, 12, Style::RightAlign),
    Spin(IdGainSpin, 118, 9, 10, 12),
    Label("TVG (DB/100M):", 7, 27, 68, 8),
    Edit(IdTvg, 78, 25, 40, 12, Style::RightAlign),
    Spin(IdTvgSpin, 118, 25, 10, 12),
    Label("Max DB:", 7, 43, 68, 8),
    Edit(IdMaxDb, 78, 41, 40, 12, Style::RightAlign),
    Spin(IdMaxDbSpin, 118, 41, 10, 12),
    Label("Norm DB:", 7, 59, 68, 8),
    Edit(IdNormDb, 78, 57, 40, 12, Style::RightAlign),
    PushButton(IdNorm, "Norm", 122, 56, 32, 14),
    Label("Vertical Zoom", 170, 11, 84, 8),
    Edit(IdZoom, 256, 9, 40, 12, Style::ReadOnly | Style::RightAlign),
    Spin(IdZoomSpin, 296, 9, 10, 12),
    Label(IdChannelLabel, "Channel To Display", 170, 27, 84, 8, Style::Hidden),
    Edit(IdChannel, 256, 25, 40, 12, Style::RightAlign | Style::Hidden),
    GroupBox("Bottom Tracker (Enabled via Altitude Source in Sonar2  Tab)", 7, 76, 306, 64),
    Label("Current Bottom:", 14, 91, 62, 8),
    Edit(IdBottom, 78, 89, 40, 12, Style::RightAlign),
    Spin(IdBottomSpin, 118, 89, 10, 12),
    Label("Search Range:", 170, 91, 84, 8),
    Edit(IdSearchRange, 256, 89, 40, 12, Style::RightAlign),
    Label("Threshold %", 14, 107, 62, 8),
    Edit(IdThreshold, 78, 105, 40, 12, Style::RightAlign),
    Label("Min Altitude", 170, 107, 84, 8),
    Edit(IdMinAltitude, 256, 105, 40, 12, Style::RightAlign),
    Label("Max Altitude", 14, 123, 62, 8),
    Edit(IdMaxAltitude, 78, 121, 40, 12, Style::RightAlign),
    Label("Time Constant in Pings", 170, 123, 84, 8),
    Edit(IdTrackTime, 256, 121, 40, 12, Style::RightAlign),
    Label("Trace Repeat Factor (Horizontal Zoom)", 7, 150, 160, 8),
    Edit(IdTraceRepeat, 170, 148, 40, 12, Style::RightAlign),
    AutoCheckBox(IdDepthGrid, "Depth Indicator Every", 7, 166, 110, 10),
    Edit(IdDepthSpacing, 120, 165, 40, 12, Style::RightAlign),
    Label("M", 164, 167, 20, 8),
    AutoCheckBox(IdDistanceGrid, "Distance Indicator Every", 7, 182, 110, 10),
    Edit(IdDistanceSpacing, 120, 181, 40, 12, Style::RightAlign),
    Label("M", 164, 183, 20, 8),
    AutoCheckBox(IdSpeedOverride, "Manual Speed Override", 7, 198, 110, 10),
    Edit(IdSpeed, 120, 197, 40, 12, Style::RightAlign),
    Label("Knots", 164, 199, 30, 8),
    Label("Event Mark Indicator : Vertical Length in Pixels", 7, 218, 180, 8),
    Edit(IdMarkLength, 190, 216, 40, 12, Style::RightAlign),
}};

// A display number outside the store's range falls back to 0, so display_ can be used as an index
// from then on.
CfgDisplay::CfgDisplay(SetupPageServices services, int display)
    : PropertyPage(Template), services_(std::move(services)),
      display_(display >= 0 && display < DisplayParameterStore::Channels ? display : 0)
{
    // The spin id is captured by value, because the handler runs long after the loop variable is
    // gone.
    for (int spin : {IdGainSpin, IdTvgSpin, IdMaxDbSpin, IdBottomSpin, IdZoomSpin})
        On(UDN_DELTAPOS, spin, [this, spin](Notification& n) { OnSpin(spin, n.delta); });
    On(BN_CLICKED, IdNorm, [this] { Normalise(); });
    PageRoutes routes;
    routes.store = [this] { Exchange(0); };
    // Typing alone stores nothing: an edit change leads to a store only when TakeEnterFlag returns
    // true.
    routes.editChanged = [this] {
        if (TakeEnterFlag(EnterFlag::Second))
            Exchange(0);
    };
    // The store is left to the next Refresh instead of being made inside the notification.
    routes.spin = [this] { pending_ = 1; };
    RoutePageControls(*this, routes);
}

bool CfgDisplay::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    // A choice of channel makes sense only with two or more inputs. The test is made once, when
    // the dialog is set up.
    const bool channels = services_.sonar->GetSettings().InputChannels > 1;
    GetDlgItem(IdChannelLabel).ShowWindow(channels ? SW_SHOW : SW_HIDE);
    GetDlgItem(IdChannel).ShowWindow(channels ? SW_SHOW : SW_HIDE);
    Exchange(1);
    return r;
}

// The general settings count is included because AltitudeSource, which enables the tracker
// controls, lives there and not in the record.
int CfgDisplay::ChangeCount() const
{
    return services_.displays->PeekRecord(display_).ChangeCount + services_.general->GetChangeCount();
}

// Zooms above 0.5 show as a whole number and smaller ones as a fraction: 3.0 gives "3", 0.5 gives
// "1 / 2" and 0.25 gives "1 / 4". Zero, negative and not-a-number values give "-1-".
std::string CfgDisplay::ZoomText(double zoom)
{
    char text[32];
    if (zoom > 0.5)
        std::snprintf(text, sizeof text, "%d", int(std::lround(zoom)));
    else if (zoom > 0.0)
        std::snprintf(text, sizeof text, "1 / %d", int(std::lround(1.0 / zoom)));
    else
        return "-1-";
    return text;
}

// Steps run over whole numbers from 1 up and over unit fractions below 1. Going up from 1/3 the
// zooms are 1/2, 1, 2, 3, and going down from 2 they are 1, 1/2, 1/3.
double CfgDisplay::ZoomStep(double z, bool up)
{
    // A zoom of 0 or less has no step of its own: it starts again at 1.
    if (!(z > 0.0))
        return 1.0;
    // A zoom of exactly 1 must take the first branch, as the second would divide by zero.
    if (up)
        return z >= 1.0 ? z + 1.0 : 1.0 / (1.0 / z - 1.0);
    // The limit is 2 and not 1, because taking 1 from a zoom of 1 would give 0. From 1 the
    // fraction branch gives 1/2.
    return z >= 2.0 ? z - 1.0 : 1.0 / (1.0 / z + 1.0);
}

int CfgDisplay::Exchange(int toControls)
{
    // Writing to an edit control raises a change notification that can lead back here. Such a
    // nested call must do nothing, or it would read controls that are only half filled.
    if (busy_ || !HasWindow())
        return 0;
    busy_ = true;
    const int inputChannels = services_.sonar->GetSettings().InputChannels;
    const bool tracker = services_.general->Get().AltitudeSource == BottomTrackerSource;
    int changes = 0;
    // The record is edited in place. The result of the function tells the store whether anything
    // changed, so a plain display of unchanged values reports false.
    services_.displays->Modify(display_, [&](DisplayProcessingParameters& r) {
        ExchangeContext cx{0, this};
        PageExchangeInt(cx, toControls, IdGain, -400, 400, &r.Gain);
        PageExchangeInt(cx, toControls, IdTvg, -8000, 8000, &r.TVG);
        PageExchangeInt(cx, toControls, IdMaxDb, 0, 1000, &r.TVGLimit);
        PageExchangeFloat(cx, toControls, IdNormDb, -400.0f, 400.0f, &r.RefGain0, 1);
        PageExchangeFloat(cx, toControls, IdBottom, -8000.0f, 8000.0f, &r.TVGStart, 1);
        PageExchangeFloat(cx, toControls, IdSearchRange, 0.0f, 100.0f, &r.TrackRange, 1);
        PageExchangeFloat(cx, toControls, IdThreshold, 0.0f, 100.0f, &r.TrackThreshold, 1);
        PageExchangeInt(cx, toControls, IdMinAltitude, 0, 8000, &r.Holdoff);
        PageExchangeInt(cx, toControls, IdMaxAltitude, 0, 8000, &r.MaxAltitude);
        PageExchangeFloat(cx, toControls, IdTrackTime, 0.0f, 1000.0f, &r.BTTimeConst, 1);
        PageExchangeInt(cx, toControls, IdTraceRepeat, 1, 10, &r.TraceZoomFactor);
        // Channels count from 0, so four inputs allow 0 to 3.
        PageExchangeInt(cx, toControls, IdChannel, 0, inputChannels - 1, &r.Channel);
        // The three check boxes use bits 0, 1 and 2 of the record's Flags: both grids on and the
        // speed override off give 3.
        PageExchangeCheckBit(cx, toControls, IdDepthGrid, &r.Flags, 0);
        PageExchangeInt(cx, toControls, IdDepthSpacing, 0, 1000, &r.HorizontalGridSpacing);
        PageExchangeCheckBit(cx, toControls, IdDistanceGrid, &r.Flags, 1);
        PageExchangeInt(cx, toControls, IdDistanceSpacing, 0, 1000, &r.VerticalGridSpacing);
        PageExchangeCheckBit(cx, toControls, IdSpeedOverride, &r.Flags, 2);
        PageExchangeFloat(cx, toControls, IdSpeed, 0.0f, 20.0f, &r.ManualSpeedKt, 1);
        PageExchangeInt(cx, toControls, IdMarkLength, 0, 300, &r.EventMarkWidth);
        // Zoom goes to the page but is not read back from it, since the text is rounded and may be
        // a fraction. The field is written only when its text differs.
        if (toControls == 1) {
            const std::string zoom = ZoomText(r.Zoom);
            if (GetDlgItemText(IdZoom) != zoom)
                SetDlgItemText(IdZoom, zoom);
        }
        changes = cx.changeCount;
        return changes != 0;
    });
    for (int id : kTrackerControls)
        GetDlgItem(id).EnableWindow(tracker);
    // The flag must be cleared before the call below, which would otherwise return at once. That
    // second pass shows the values as stored, and the repetition ends when a pass counts no
    // change.
    busy_ = false;
    if (changes)
        Exchange(1);
    return changes;
}

// Only the sign of delta counts, so a delta of -5 still moves the value by one step.
void CfgDisplay::OnSpin(int spinId, int delta)
{
    if (delta == 0)
        return;
    const bool up = delta < 0;
    const int step = up ? 1 : -1;
    // Disabling the spin does not cover direct calls to this method, so the altitude source is
    // tested here too.
    if (spinId == IdBottomSpin && services_.general->Get().AltitudeSource != BottomTrackerSource)
        return;
    services_.displays->Modify(display_, [&](DisplayProcessingParameters& r) {
        switch (spinId) {
        case IdGainSpin:
            r.Gain = std::clamp(r.Gain + step, -400, 400);
            break;
        case IdTvgSpin:
            r.TVG = std::clamp(r.TVG + step, 0, 8000);
            break;
        case IdMaxDbSpin:
            r.TVGLimit = std::clamp(r.TVGLimit + step, 0, 1000);
            break;
        case IdBottomSpin: {
            // A step that would cross zero stops there: -0.4 goes up to 0 and 0.4 goes down to 0.
            // At the ends 7999.5 goes up to 8000 and -7999.5 down to -8000.
            const float v = r.TVGStart;
            if (up)
                r.TVGStart = (v > -1.0f && v < 0.0f) ? 0.0f : v >= 7999.0f ? 8000.0f : v + 1.0f;
            else
                r.TVGStart = (v > 0.0f && v < 1.0f) ? 0.0f : v > -7999.0f ? v - 1.0f : -8000.0f;
            break;
        }
        case IdZoomSpin:
            r.SetZoom(ZoomStep(r.Zoom, up));
            break;
        // An id that is not one of the page's spins leaves the record alone and reports no change.
        default:
            return false;
        }
        return true;
    });
}

void CfgDisplay::Normalise()
{
    services_.displays->Modify(display_, [](DisplayProcessingParameters& r) {
        // The request is a count and not a flag, so each press gives a new value and nothing here
        // has to reset it.
        ++r.NormaliseRequested;
        return true;
    });
}

void CfgDisplay::Refresh()
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    const DisplayProcessingParameters& r = services_.displays->PeekRecord(display_);
    // A copy is used because the exchange takes a pointer it may write through, and the record
    // must change only inside Modify.
    float bottom = r.TVGStart;
    // The starting value of -1.0e9 lies far outside the range of 8000 either way, so the first
    // visible tick writes the field.
    if (bottom != bottomShown_) {
        bottomShown_ = bottom;
        ExchangeContext cx{0, this};
        PageExchangeFloat(cx, 1, IdBottom, -8000.0f, 8000.0f, &bottom, 1);
    }
    if (pending_) {
        // The mark is cleared before the store, so one request leads to one store.
        pending_ = 0;
        Exchange(0);
    }
    // The count is read after the pending store, so it already includes what that store changed.
    const int n = ChangeCount();
    if (n != countShown_) {
        countShown_ = n;
        Exchange(1);
    }
}

} // namespace subbottom
