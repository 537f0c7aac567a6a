/*
 * Connects waterfall views to Vantu's shared stores. Views ask the host for records, colours,
 * units and zoom; it answers with copies from the display and settings stores, and writes go
 * through a lock, change, mark, unlock sequence on the live record. A mouse move takes the other
 * path: the view's state is packed into an input struct, a free function turns it into text, and
 * the text goes to the shared read-out. The start-up function at the end gives the manager its
 * line source and document before any frame is opened on them.
 */
#include "vantu/windows/VantuWaterfallHost.h"

#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/WaterfallExtension.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "platform/draw/DrawingContext.h"
#include "platform/ui/MdiFrameWindow.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/windows/DisplayReadout.h"
#include "vantu/windows/VantuFrameResources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantu {

using namespace platform::draw;

// Works from the input alone and changes no store, so the text can be built without a window. No
// result means the cursor is right of the plot or there is no record; a cursor on a column without
// data still gives a result, with status left empty.
std::optional<WaterfallReadoutText> BuildWaterfallReadout(const WaterfallReadoutInput& in)
{
    // Column 0 is the newest, at the plot's last pixel.
    const int column = in.plotRight - 1 - in.p.x;
    if (column < 0 || !in.record)
        return std::nullopt;
    const WaterfallRecord& record = *in.record;
    // Several pixel columns can show one line. With plotRight 800, p.x 795 and a trace zoom of 2,
    // column is 4 and age is 2, the third newest line. The max keeps a zero factor from dividing.
    const int age = column / std::max(record.TraceZoomFactor, 1);
    const SonarDataCacheElement* line = in.cache ? in.cache->GetRecent(age) : nullptr;
    WaterfallReadoutText out;
    if (!line) {
        out.line0 = "No Data At Cursor";
        return out;
    }
    const double zoom = in.zoom > 0 ? in.zoom : 1.0;
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined. At p.y 100, scroll 50 and zoom 2 this gives sample 75.
    std::int64_t s = static_cast<std::int64_t>(std::clamp(std::trunc((in.p.y + in.scrollPosition) / zoom), -1e9, 1e9));
    // A dual line has its zero in the middle, so the upper half becomes negative: sample 75 of a
    // 1000-sample line becomes -425.
    if (line->dual)
        s -= line->length / 2;
    const bool depthReferenced = record.MaxDepth >= 1 && !line->dual;
    // The start offset moves a sample away from zero on both sides. With startSample 10, -425
    // becomes -435 and 75 becomes 85.
    if (!depthReferenced)
        s = s < 0 ? s - line->startSample : s + line->startSample;
    const int flags = in.custom ? in.custom->Flags : 0;
    char text[96];
    if (flags & WaterfallReadoutSampleBit) {
        std::snprintf(text, sizeof text, "Sample %lld | ", static_cast<long long>(s));
        out.line0 += text;
    }
    if (flags & WaterfallReadoutDepthBit) {
        // The sign only tells the side of a dual line, so the depth is shown without it.
        std::snprintf(text, sizeof text, "Depth %4.1f | ", std::fabs(SampleToUserUnits(record, static_cast<double>(s))));
        out.line0 += text;
    }
    if (!in.leftButton)
        out.line0 += " Press Left Mouse Button for More";
    static const StatusCustomBlock noCustom;
    static const CursorReadoutContext noContext;
    out.status = "@| " + FormatCursorReadout(199, line, in.custom ? *in.custom : noCustom,
                                             in.context ? *in.context : noContext);
    if (in.hook)
        if (std::optional<std::string> more = in.hook->GetReadoutText(age, 0, in.view, in.display))
            out.status += *more;
    return out;
}

VantuWaterfallHost& VantuWaterfallHost::Instance()
{
    static VantuWaterfallHost host;
    return host;
}

// Returns false and leaves the copy untouched when the store has nothing newer. Otherwise the copy
// takes the part of the full parameters that a WaterfallRecord holds.
bool VantuWaterfallHost::CopyRecordIfChanged(WaterfallRecord& copy, int display)
{
    // The store compares the change count and the channel.
    DisplayProcessingParameters full;
    full.ChangeCount = copy.ChangeCount;
    full.Channel = copy.Channel;
    if (!DisplayParameterStore::Instance().CopyChannelParametersIfChanged(full, display))
        return false;
    copy = full;
    return true;
}

WaterfallColours VantuWaterfallHost::Colours()
{
    // One snapshot supplies all the fields, so they belong to the same state of the settings.
    const GeneralSettingsFields g = GeneralSettings::Instance().Get();
    WaterfallColours colours;
    colours.NoDataGreyLevel = g.NoDataGreyLevel;
    colours.NoDataGreyLevel2 = g.NoDataGreyLevel2;
    colours.BottomTrackIndicatorOffset = g.BottomTrackIndicatorOffset;
    colours.BottomTrack = static_cast<COLORREF>(g.RGBBottomTrackIndicator);
    colours.Heave = static_cast<COLORREF>(g.RGBHeaveIndicator);
    colours.WaterSoundSpeed = g.WaterSoundSpeed;
    return colours;
}

std::string VantuWaterfallHost::UnitLabel() { return GeneralSettings::Instance().GetUnitLabel(false); }

int VantuWaterfallHost::UserUnitsToSample(const WaterfallRecord& record, double value)
{
    // The namespace qualifier is needed: without it the name finds this member again and the call
    // recurses without end.
    return vantu::UserUnitsToSample(record, value);
}

double VantuWaterfallHost::SampleToUserUnits(const WaterfallRecord& record, double samples)
{
    return vantu::SampleToUserUnits(record, samples);
}

// Returns the zoom read back from the record under the lock, which need not equal the requested
// one. The change is marked just when SetZoom reports one, so an unaccepted value causes no
// refresh.
double VantuWaterfallHost::StoreZoom(int display, double zoom)
{
    DisplayParameterStore& store = DisplayParameterStore::Instance();
    DisplayProcessingParameters& record = store.LockChannelParameters(display);
    if (record.SetZoom(zoom))
        record.MarkChanged();
    const double stored = record.Zoom;
    store.UnlockChannelParameters(display);
    return stored;
}

// The input struct borrows pointers to the locals and to the view, so it must not outlive this
// call. Without a text the previous read-out stays in place.
void VantuWaterfallHost::OnCursor(CWaterfallView& view, unsigned flags, Point p)
{
    const StatusCustomBlock custom = StatusSettingsStore::Instance().GetCustomFields();
    CursorReadoutContext context;
    context.WaterSoundSpeed = GeneralSettings::Instance().GetWaterSoundSpeed();
    WaterfallReadoutInput in;
    in.p = p;
    in.plotRight = view.Plot().Width();
    in.scrollPosition = view.ScrollPosition();
    in.zoom = view.Plot().Zoom();
    in.leftButton = (flags & platform::ui::MK_LBUTTON) != 0;
    in.display = view.Display();
    in.record = &view.Record();
    in.cache = view.Cache();
    in.hook = view.Plot().GetWaterfallExtension();
    in.view = &view;
    in.custom = &custom;
    in.context = &context;
    const std::optional<WaterfallReadoutText> text = BuildWaterfallReadout(in);
    if (!text)
        return;
    DisplayReadout::Instance().SetLine0(text->line0);
    if (in.leftButton && !text->status.empty())
        DisplayReadout::Instance().ShowOnStatusLine(text->status);
}

DisplayPaneSettings VantuWaterfallHost::PaneSettings()
{
    const GeneralSettingsFields g = GeneralSettings::Instance().Get();
    DisplayPaneSettings s;
    s.ScopeBackgroundLevel = g.ScopeBackgroundLevel;
    s.WaterSoundSpeed = g.WaterSoundSpeed;
    s.Pitch = static_cast<COLORREF>(g.RGBPitch);
    s.Roll = static_cast<COLORREF>(g.RGBRoll);
    s.ReflectionCoefficient = static_cast<COLORREF>(g.RGBRC);
    return s;
}

std::string VantuWaterfallHost::ShortUnitLabel() { return GeneralSettings::Instance().GetUnitLabel(true); }

WaterfallRecord VantuWaterfallHost::PeekRecord(int display)
{
    return DisplayParameterStore::Instance().GetChannelParameters(display);
}

// The edit runs on the live record while the lock is held. The record is marked changed afterwards
// whatever the edit did, so callers should call this just for real edits.
void VantuWaterfallHost::EditTracker(int display, const std::function<void(WaterfallRecord&)>& edit)
{
    DisplayParameterStore& store = DisplayParameterStore::Instance();
    DisplayProcessingParameters& record = store.LockChannelParameters(display);
    edit(record);
    record.MarkChanged();
    store.UnlockChannelParameters(display);
}

void VantuWaterfallHost::ShowReadout(const std::string& line0) { DisplayReadout::Instance().SetLine0(line0); }

void VantuWaterfallHost::ShowStatusText(const std::string& text) { DisplayReadout::Instance().ShowOnStatusLine(text); }

int OpenDisplayWindows(platform::ui::MdiFrameWindow& frame, DisplaysManager& manager, OverallConfig& config)
{
    // A manager that is already loaded keeps its state.
    if (!manager.IsLoaded())
        manager.Load();
    manager.SetLineSource([] { return DisplayParameterStore::Instance().TakeLine(); });
    // The frame takes ownership of the document; the raw pointer is for use here, in the manager
    // and in the command handler stored in the document itself.
    auto* doc = static_cast<CWaterfallDoc*>(frame.AddDocument(std::make_unique<CWaterfallDoc>(manager)));
    manager.SetDocument(0, doc);
    // "Misc Change Made." (a display setting changed): every view of the
    // document refreshes.
    doc->OnCommand(frame_ids::MiscChangeMade, [doc] { doc->UpdateAllViews(); });
    return OpenDisplayFrames(frame, *doc, config, VantuWaterfallHost::Instance());
}

} // namespace vantu
