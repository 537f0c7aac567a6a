/*
 * Binds the dialog's controls straight to one display's live parameter record, except for the
 * cache size, which comes from the displays manager as a copy and is written back there.
 * ExchangeData does the transfer in both directions while it holds the store's lock. The dialog
 * fills its controls when it starts, then the timer calls Poll so that it can keep up with changes
 * made elsewhere, for which GetChangeCount reports this display's own count.
 */
#include "vantu/windows/pages/SetupDisplay.h"

#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/DisplaysManager.h"
#include "core/windows/pages/PageExchange.h"

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// The chosen value goes to DualChannel. The null text ends the list; the value 0 could not, since
// it is itself a choice.
const PageChoice kChannelSetups[] = {{0, "Subbottom (Single Channel)"}, {1, "Side Scan (2 Adjacent Channels)"}, {0, nullptr}};
// The codes are not consecutive, so a row number cannot stand in for one. Each DYL entry is 16
// times the number before the dash plus a single bit for the number after it: DYL3-2 is 48 + 4 =
// 52 and DYL4-3 is 64 + 8 = 72.
const PageChoice kDylOptions[] = {{0, "All Data"}, {32, "No Data"}, {33, "DYL2-0"}, {34, "DYL2-1"}, {49, "DYL3-0"},
                                  {50, "DYL3-1"},  {52, "DYL3-2"},  {65, "DYL4-0"},  {66, "DYL4-1"}, {68, "DYL4-2"},
                                  {72, "DYL4-3"},  {0, nullptr}};
const PageChoice kSubsampling[] = {{0, "Decimate"}, {1, "Average"}, {2, "Max Val"}, {0, nullptr}};
// Not the list of the same name in SetupDevices, where 1 is the pressure estimator; the unnamed
// namespaces keep the two apart.
const PageChoice kHeaveSources[] = {{0, "None"}, {1, "Swell Filter"}, {2, "Heave Sensor"}, {0, nullptr}};

} // namespace

// Edit 1089 carries the median filter and 1090 the moving-mean (DC)
// filter: each is labelled with the filter it sets.
// Its values are stored as they are edited; "Close" only ends the dialog (a
// dialog without a window manager has no close box).
const DialogTemplate SetupDisplay::Template{166, "Display Advanced", 320, 268, kPopupWithClose, {
    Label("Palette File:", 7, 9, 45, 8),
    Edit(IdPalette, 55, 7, 180, 12, Style::AutoHScroll),
    PushButton(IdBrowsePalette, "...", 238, 6, 20, 14),
    AutoCheckBox(IdInvert, "Invert", 264, 8, 45, 10),
    DropList(IdChannelSetup, 7, 24, 150, 40),
    Label("DYL Option", 165, 26, 40, 8),
    DropList(IdDyl, 210, 24, 100, 120),
    AutoCheckBox(IdAdaptive, "DYL Adaptive Gain", 210, 40, 100, 10),
    Label("Starboard Xtra Gain DB:", 7, 42, 90, 8),
    Edit(IdStarboardGain, 100, 40, 40, 12, Style::RightAlign),
    DropList(IdHeave, 7, 58, 100, 60),
    Label("Swell Filter Pings:", 115, 60, 70, 8),
    Edit(IdSwellPings, 190, 58, 40, 12, Style::RightAlign),
    Label("Display Subsample Method:", 7, 78, 100, 8),
    DropList(IdSubsample, 110, 76, 80, 60),
    Label("Median Filter Samples (0 to Disable)", 7, 94, 180, 8),
    Edit(IdMedian, 190, 92, 40, 12, Style::RightAlign),
    Label("High Pass Filter Samples (0 to Disable)", 7, 110, 180, 8),
    Edit(IdDcFilter, 190, 108, 40, 12, Style::RightAlign),
    AutoCheckBox(IdClamp, "Clamp Negative Values to Zero if Checked (otherwise Abs(Val)", 7, 124, 300, 10),
    Label("Trace Repeat Factor used to Magnify Display", 7, 140, 180, 8),
    Edit(IdTraceRepeat, 190, 138, 40, 12, Style::RightAlign),
    Label("Dispaly Cache Size in Traces:", 7, 156, 180, 8),
    Edit(IdCacheSize, 190, 154, 40, 12, Style::RightAlign),
    Label("Event Mark Indicator Width in Pixels:", 7, 172, 180, 8),
    Edit(IdEventMarkWidth, 190, 170, 40, 12, Style::RightAlign),
    Label("Reflection Coef Cal DB Gain:", 7, 188, 100, 8),
    Edit(IdRcGain, 110, 186, 50, 12, Style::RightAlign),
    Label("Time Const in Pings:", 170, 188, 80, 8),
    Edit(IdRcTimeConst, 250, 186, 50, 12, Style::RightAlign),
    GroupBox("Direct Path", 7, 202, 306, 42),
    AutoCheckBox(IdDirectEnable, "Enable", 14, 214, 40, 10),
    AutoCheckBox(IdDirectHold, "Hold Current Value", 60, 214, 80, 10),
    Label("Trace Avg Samples", 150, 215, 70, 8),
    Edit(IdDirectTraces, 225, 213, 40, 12, Style::RightAlign),
    Label("From:", 14, 230, 25, 8),
    Edit(IdDirectFrom, 40, 228, 50, 12, Style::RightAlign),
    Label("To:", 100, 230, 15, 8),
    Edit(IdDirectTo, 118, 228, 50, 12, Style::RightAlign),
    DefPushButton(IDOK, "Close", 263, 249, 50, 14),
}};

SetupDisplay::SetupDisplay(DisplayPageServices services, int displayIndex, Window* parent)
    : Dialog(Template, parent), services_(std::move(services)), displayIndex_(displayIndex)
{
    // The file choice is given the id of the palette edit, the same control that ExchangeData ties
    // to the record's Pal.
    On(BN_CLICKED, IdBrowsePalette, [this] {
        BrowseForFile(IdPalette, true, nullptr, "Select a Palette File", "Palette File", "qsp", true);
    });
    RouteStandardControls();
}

bool SetupDisplay::OnInitDialog()
{
    const bool r = Dialog::OnInitDialog();
    DoIO(1);
    SetTimer(RefreshTimer, RefreshMs);
    return r;
}

void SetupDisplay::OnTimer(unsigned id)
{
    if (id == RefreshTimer)
        Poll();
    else
        Dialog::OnTimer(id);
}

int SetupDisplay::GetChangeCount() { return services_.store->GetChannelChangeCount(displayIndex_); }

int SetupDisplay::ExchangeData(int toControls)
{
    // Leaving before the lock is taken keeps lock and unlock paired; a return added between the
    // two would leave the record locked.
    if (!HasWindow())
        return 0;
    DisplayParameterStore& store = *services_.store;
    // r refers to the live record, not a copy, so the exchanges below edit the display's
    // parameters in place and need the lock throughout.
    DisplayProcessingParameters& r = store.LockChannelParameters(displayIndex_);
    DisplaysManager::CacheConfig cache = services_.displays->GetCacheConfig(displayIndex_);
    ExchangeContext cx{0, this};
    // The cache size has its own context, so that its change does not mark the record and a record
    // change does not rewrite the cache configuration. Raising the size from 500 to 800 leaves cx
    // at 0: MarkChanged is skipped and SetCacheConfig runs.
    ExchangeContext cc{0, this};
    PageExchangeInt(cx, toControls, IdSwellPings, 0, 400, &r.HeaveTimeConst);
    PageExchangeCheckBool(cx, toControls, IdInvert, &r.PalInvert);
    PageExchangeString(cx, toControls, IdPalette, r.Pal, 60);
    // Zero is a valid entry for the two filters, as it disables them, while the trace repeat
    // factor starts at 1.
    PageExchangeInt(cx, toControls, IdMedian, 0, 127, &r.MedianFilter);
    PageExchangeInt(cx, toControls, IdDcFilter, 0, 255, &r.DCFilter);
    PageExchangeCheckBool(cx, toControls, IdClamp, &r.ClampAtZero);
    PageExchangeInt(cx, toControls, IdTraceRepeat, 1, 10, &r.TraceZoomFactor);
    PageExchangeInt(cx, toControls, IdStarboardGain, -100, 100, &r.SSGain);
    PageExchangeInt(cx, toControls, IdEventMarkWidth, 0, 1000, &r.EventMarkWidth);
    PageExchangeValue(cx, toControls, IdDyl, kDylOptions, &r.DYLOptions);
    PageExchangeValue(cx, toControls, IdChannelSetup, kChannelSetups, &r.DualChannel);
    PageExchangeValue(cx, toControls, IdSubsample, kSubsampling, &r.ZoomAverage);
    PageExchangeValue(cx, toControls, IdHeave, kHeaveSources, &r.HeaveSource);
    PageExchangeFloat(cx, toControls, IdDirectFrom, 0.0f, 10000.0f, &r.DirectPath0, 1);
    PageExchangeFloat(cx, toControls, IdDirectTo, 0.0f, 10000.0f, &r.DirectPathn, 1);
    PageExchangeInt(cx, toControls, IdDirectTraces, 0, 10000, &r.DirectPathTraces);
    PageExchangeCheckBool(cx, toControls, IdDirectHold, &r.DirectPathFreeze);
    PageExchangeCheckBool(cx, toControls, IdDirectEnable, &r.DirectPathEnable);
    PageExchangeCheckBit(cx, toControls, IdAdaptive, &r.AdaptiveGain, 0);
    PageExchangeInt(cc, toControls, IdCacheSize, 200, 2000, &cache.size);
    PageExchangeFloat(cx, toControls, IdRcGain, -10000.0f, 10000.0f, &r.ReflectionCoefDBGain, 2);
    PageExchangeFloat(cx, toControls, IdRcTimeConst, 0.0f, 100000.0f, &r.RCTimeConst, 1);
    // The record was edited in place, so there is nothing to hand back, only the change to
    // announce.
    if (cx.changeCount)
        r.MarkChanged();
    if (cc.changeCount)
        services_.displays->SetCacheConfig(displayIndex_, cache);
    if (cx.changeCount || cc.changeCount)
        DoIO(1);
    store.UnlockChannelParameters(displayIndex_);
    return cx.changeCount + cc.changeCount;
}

} // namespace vantu
