/*
 * Edits one display's live record in place, under the store's lock, instead of a copy. Typed
 * values arrive through the two-way exchange; the Norm button and the arrows without a buddy
 * change the record first and then refresh the controls from it. Both paths mark the record
 * changed, which is how other users of the store learn of it. A poll keeps the newest line's
 * header values and the moving bottom up to date between exchanges.
 */
#include "vantu/windows/pages/CfgDisplay.h"

#include "core/LittleEndian.h"
#include "vantu/ChannelChoiceTable.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/SonarDataCache.h"
#include "core/windows/pages/PageExchange.h"
#include "vantu/windows/pages/SetupDisplay.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Byte offsets into a line's header, whose fields are read as little-endian.
constexpr std::size_t kPingOffset = 8;
constexpr std::size_t kWeightingOffset = 168;

// The entries borrow the label text of the channel table, so the list must not outlive those
// strings. The empty entry at the end closes it.
std::vector<PageChoice> ChannelChoices()
{
    std::vector<PageChoice> choices;
    for (const ChannelChoice& c : ChannelChoiceTableGet())
        choices.push_back({c.key, c.label.c_str()});
    choices.push_back({});
    return choices;
}

} // namespace

// An AutoBuddy spin attaches to the control just before it, so each of these must stay directly
// after its edit field. The spins without that style are stepped by code.
const DialogTemplate CfgDisplay::Template{159, "D0", 300, 200, kPage, {
    Label("Gain:", 7, 9, 50, 8),
    Edit(IdGain, 80, 7, 40, 12, Style::RightAlign),
    Spin(IdGainSpin, 120, 7, 10, 12, Style::AutoBuddy),
    Label("TVG (DB/100M):", 7, 25, 70, 8),
    Edit(IdTvg, 80, 23, 40, 12, Style::RightAlign),
    Spin(IdTvgSpin, 120, 23, 10, 12, Style::AutoBuddy),
    Label("Max DB:", 140, 25, 40, 8),
    Edit(IdMaxDb, 190, 23, 40, 12, Style::RightAlign),
    Spin(IdMaxDbSpin, 230, 23, 10, 12, Style::AutoBuddy),
    Label("Norm DB:", 140, 9, 40, 8),
    Edit(IdNormDb, 190, 7, 40, 12, Style::RightAlign),
    PushButton(IdNorm, "Norm", 245, 6, 45, 14),
    GroupBox("Bottom Tracker", 7, 42, 286, 46),
    Label("Current Bottom:", 14, 56, 60, 8),
    Edit(IdBottom, 80, 54, 40, 12, Style::RightAlign),
    Spin(IdBottomSpin, 120, 54, 10, 12),
    Label("Holdoff:", 140, 56, 40, 8),
    Edit(IdHoldoff, 190, 54, 40, 12, Style::RightAlign),
    Spin(IdHoldoffSpin, 230, 54, 10, 12, Style::AutoBuddy),
    Label("Range:", 14, 72, 60, 8),
    Edit(IdTrackRange, 80, 70, 40, 12, Style::RightAlign),
    Spin(IdTrackRangeSpin, 120, 70, 10, 12),
    Label("Threshold:", 140, 72, 40, 8),
    Edit(IdThreshold, 190, 70, 40, 12, Style::RightAlign),
    Spin(IdThresholdSpin, 230, 70, 10, 12),
    Label("Sonar Channel to Display", 7, 96, 90, 8),
    DropList(IdChannel, 100, 94, 130, 120),
    Spin(IdChannelSpin, 230, 94, 10, 12),
    Label("Zoom 0:", 7, 114, 40, 8),
    Edit(IdZoom, 80, 112, 40, 12, Style::RightAlign | Style::ReadOnly),
    Spin(IdZoomSpin, 120, 112, 10, 12),
    PushButton(IdAdvanced, "Advanced Options", 200, 111, 90, 14),
    Label("Pressure Sensor: Max Abs Depth or 0 (Disabled):", 7, 132, 180, 8),
    Edit(IdMaxDepth, 190, 130, 40, 12, Style::RightAlign),
    Edit(IdStatusLine, 7, 182, 286, 12, Style::ReadOnly),
}};

CfgDisplay::CfgDisplay(DisplayPageServices services, int displayIndex)
    : PropertyPage(Template), services_(std::move(services)), displayIndex_(displayIndex)
{
    On(BN_CLICKED, IdNorm, [this] {
        ChangeRecord([](DisplayProcessingParameters& r) {
            // A counter, not a flag, so that two presses in quick succession still leave a trace
            // of both.
            ++r.NormaliseRequests;
            return true;
        });
    });
    On(BN_CLICKED, IdAdvanced, [this] { OpenAdvancedOptions(); });
    // Without a range of their own these arrows report up as a negative step.
    for (int id : {IdBottomSpin, IdTrackRangeSpin, IdThresholdSpin, IdZoomSpin, IdChannelSpin})
        On(UDN_DELTAPOS, id, [this, id](Notification& n) { OnArrow(id, n.delta < 0); });
    RouteStandardControls();
}

CfgDisplay::~CfgDisplay() = default;

bool CfgDisplay::OnInitDialog()
{
    // The ranges below repeat the limits used for the same fields in ExchangeData; change them
    // together, or the arrows could reach values the exchange does not allow. They are set before
    // the first fill.
    const bool r = PropertyPage::OnInitDialog();
    GetSpin(IdMaxDbSpin).SetRange(0, 1000);
    GetSpin(IdGainSpin).SetRange(-400, 400);
    GetSpin(IdHoldoffSpin).SetRange(0, 5000);
    GetSpin(IdTvgSpin).SetRange(-5000, 5000);
    DoIO(1);
    return r;
}

// Steps by 1 within -5000 to 5000 and stops at zero when a step would cross it: -0.5 goes up to 0,
// not 0.5, and 0.5 goes down to 0. Near an end the step is shortened, so 4999.5 becomes 5000.
float CfgDisplay::StepBottom(float value, bool up)
{
    if (up)
        return value > -1.0f && value < 0.0f ? 0.0f : value >= 4999.0f ? 5000.0f : value + 1.0f;
    return value > 0.0f && value < 1.0f ? 0.0f : value <= -4999.0f ? -5000.0f : value - 1.0f;
}

// Shared by range and threshold, both held to 0 to 100: 99.5 goes up to 100 and 0.5 down to 0.
float CfgDisplay::StepTracker(float value, bool up)
{
    if (up)
        return value >= 99.0f ? 100.0f : value + 1.0f;
    return value <= 1.0f ? 0.0f : value - 1.0f;
}

// Above 1 the zoom moves in whole steps, below 1 through the fractions 1/2, 1/3, 1/4. Down from 1
// gives 1 / (1 + 1) = 0.5, and up from 1/3 gives 1 / (3 - 1) = 0.5. The inner max stops an upward
// step at 1: 0.6 would otherwise jump to 1.5.
double CfgDisplay::StepZoom(double zoom, bool up)
{
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(zoom > 0.0))
        return 1.0;
    if (up)
        return zoom >= 1.0 ? zoom + 1.0 : 1.0 / std::max(1.0, 1.0 / zoom - 1.0);
    return zoom >= 2.0 ? zoom - 1.0 : 1.0 / (1.0 / zoom + 1.0);
}

// At either end the same channel comes back, which OnArrow takes as no change.
int CfgDisplay::StepChannel(int channel, bool up)
{
    if (up)
        return channel < MaxChannel ? channel + 1 : channel;
    return channel > 0 ? channel - 1 : channel;
}

void CfgDisplay::ChangeRecord(const std::function<bool(DisplayProcessingParameters&)>& change)
{
    DisplayParameterStore& store = *services_.store;
    DisplayProcessingParameters& r = store.LockChannelParameters(displayIndex_);
    const bool changed = change(r);
    if (changed)
        r.MarkChanged();
    store.UnlockChannelParameters(displayIndex_);
    // Refreshes after the unlock, because the exchange takes the lock itself.
    if (changed)
        DoIO(1);
}

// An arrow on the bottom, tracker or zoom counts as a change even when the value is already at its
// limit; just the channel reports that nothing moved, which spares the mark and the refresh.
void CfgDisplay::OnArrow(int id, bool up)
{
    ChangeRecord([&](DisplayProcessingParameters& r) {
        switch (id) {
        case IdBottomSpin:
            r.TVGStart = StepBottom(r.TVGStart, up);
            return true;
        case IdTrackRangeSpin:
            r.TrackRange = StepTracker(r.TrackRange, up);
            return true;
        case IdThresholdSpin:
            r.TrackThreshold = StepTracker(r.TrackThreshold, up);
            return true;
        case IdZoomSpin:
            r.SetZoom(StepZoom(r.Zoom, up));
            return true;
        case IdChannelSpin: {
            const int next = StepChannel(r.Channel, up);
            if (next == r.Channel)
                return false;
            r.Channel = next;
            return true;
        }
        default:
            return false;
        }
    });
}

void CfgDisplay::OpenAdvancedOptions()
{
    SetupDisplay dialog(services_, displayIndex_, this);
    dialog.DoModal();
}

int CfgDisplay::GetChangeCount()
{
    DisplayParameterStore& store = *services_.store;
    // Has to come before the count is read below, so that the result includes what the refresh
    // finds.
    store.LockChannelParameters(displayIndex_).RefreshChangeCount();
    store.UnlockChannelParameters(displayIndex_);
    return store.GetChannelChangeCount(displayIndex_);
}

// The controls are bound directly to the live record, so the lock is held for the whole pass.
// Returns the number of changes, or 0 if refused.
int CfgDisplay::ExchangeData(int toControls)
{
    // Writing a control can raise notifications that lead back here; the flag turns such a nested
    // call away.
    if (busy_ || !HasWindow())
        return 0;
    busy_ = 1;
    DisplayParameterStore& store = *services_.store;
    DisplayProcessingParameters& r = store.LockChannelParameters(displayIndex_);
    const std::vector<PageChoice> channels = ChannelChoices();
    ExchangeContext cx{0, this};
    PageExchangeFloat(cx, toControls, IdBottom, -5000.0f, 5000.0f, &r.TVGStart, 1);
    // Remembers what the field now shows, so the next poll does not write the same bottom again.
    if (toControls == 1)
        shownTvgStart_ = r.TVGStart;
    PageExchangeInt(cx, toControls, IdTvg, -5000, 5000, &r.TVG);
    PageExchangeValue(cx, toControls, IdChannel, channels, &r.Channel);
    PageExchangeInt(cx, toControls, IdGain, -400, 400, &r.Gain);
    PageExchangeFloat(cx, toControls, IdNormDb, -400.0f, 400.0f, &r.RefGain0, 1);
    PageExchangeFloat(cx, toControls, IdTrackRange, 0.0f, 100.0f, &r.TrackRange, 1);
    PageExchangeFloat(cx, toControls, IdThreshold, 0.0f, 100.0f, &r.TrackThreshold, 1);
    PageExchangeInt(cx, toControls, IdMaxDb, 0, 1000, &r.TVGLimit);
    PageExchangeInt(cx, toControls, IdHoldoff, 0, 5000, &r.Holdoff);
    PageExchangeInt(cx, toControls, IdMaxDepth, 0, 10000, &r.MaxDepth);
    // The exchange works on a float while the record holds a double. Writing back just on a change
    // keeps a zoom such as 1/3 from losing precision each time it is shown.
    float zoom = static_cast<float>(r.Zoom);
    if (PageExchangeFloat(cx, toControls, IdZoom, 0.0f, 100.0f, &zoom, 4))
        r.Zoom = zoom;
    if (cx.changeCount) {
        // Cleared before the refresh, which the guard at the top would otherwise turn away.
        busy_ = 0;
        r.MarkChanged();
        DoIO(1);
    }
    store.UnlockChannelParameters(displayIndex_);
    busy_ = 0;
    return cx.changeCount;
}

void CfgDisplay::OnPollVisible()
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    if (services_.cache) {
        const SonarDataCache* cache = services_.cache(displayIndex_);
        // Covers both a display without a cache and a cache that has no line yet; the old text
        // then stays.
        if (const SonarDataCacheElement* line = cache ? cache->GetRecent(0) : nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "Ping:%d WF:%d", nerivade::LeReadI32(line->header, kPingOffset),
                          int(nerivade::LeReadI16(line->header, kWeightingOffset)));
            if (GetDlgItemText(IdStatusLine) != text)
                SetDlgItemText(IdStatusLine, text);
        }
    }
    // The tracker moves the bottom all the time: shown, not stored.
    const float bottom = services_.store->GetChannelParameters(displayIndex_).TVGStart;
    // An exact comparison is enough, as it asks whether the value moved at all. The starting value
    // of -1e30 lies far outside the field's range, so the first bottom counts as new.
    if (bottom != shownTvgStart_) {
        shownTvgStart_ = bottom;
        // The exchange gets the address of a local, which keeps the live record out of this write
        // to the control; no lock is held here.
        float shown = bottom;
        ExchangeContext cx{0, this};
        PageExchangeFloat(cx, 1, IdBottom, -5000.0f, 5000.0f, &shown, 1);
    }
}

} // namespace vantu
