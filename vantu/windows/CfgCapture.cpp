/*
 * Builds the Capture page and moves its settings between the controls and the JpegCapture it was
 * given. ExchangeData works on a private copy: it refreshes the copy from the capture, exchanges
 * it with the controls field by field, and hands it back only when a field was edited. SheetTick
 * drives the collection while a capture is acquiring, and OnPollVisible passes on the state last
 * shown so that the buttons can follow the capture.
 */
#include "vantu/windows/CfgCapture.h"

#include "platform/ui/DialogTemplate.h"
#include "vantu/DisplayParameterStore.h"
#include "core/windows/pages/PageExchange.h"
#include "display/waterfall/windows/CapturePageParts.h"


namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using C = CfgCapture;
using S = JpegCaptureSettings;

namespace {

// Two hidden edits share the place of visible ones: the grid width lies at Start Depth and the
// event mark percentage at Manual Speed. ExchangeData still exchanges both, so they must stay in
// the template although the user cannot see them.
const DialogTemplate kCapturePage{C::DialogId, "Capture", 340, 214, kPage, {
    Label("Display #", 6, 8, 70, 8), Edit(C::IdDisplay, 80, 6, 36, 12),
    Label("Ping Decimation", 6, 22, 70, 8), Edit(C::IdDecimation, 80, 20, 36, 12),
    Label("Sample Decimation:", 6, 36, 70, 8), Edit(C::IdSampleDecimation, 80, 34, 36, 12),
    Label("JPeg Quality Factor", 6, 50, 70, 8), Edit(C::IdQuality, 80, 48, 36, 12),
    Edit(C::IdGridWidth, 80, 62, 36, 12, Style::Hidden),
    Label("Start Depth", 6, 64, 70, 8), Edit(C::IdStartDepth, 80, 62, 36, 12),
    Label("End Depth", 6, 78, 70, 8), Edit(C::IdEndDepth, 80, 76, 36, 12),
    Label("Font Size", 6, 92, 70, 8), Edit(C::IdFontSize, 80, 90, 36, 12),
    Label("Text Color:", 6, 106, 70, 8), DropList(C::IdTextColor, 80, 104, 50, 80),
    Label("Manual Speed in knot", 6, 120, 72, 8), Edit(C::IdManualSpeed, 80, 118, 36, 12),
    Edit(C::IdEventMarkPercent, 80, 118, 36, 12, Style::Hidden),
    Label("Distance Indictor Every", 140, 8, 110, 8), Edit(C::IdDistanceEvery, 250, 6, 36, 12),
    DropList(C::IdDistanceUnits, 288, 6, 48, 80),
    Label("New File Every (0 => Disabled)", 140, 22, 110, 8), Edit(C::IdNewFileEvery, 250, 20, 36, 12),
    Label("Depth Indicator Every", 140, 36, 110, 8), Edit(C::IdDepthEvery, 250, 34, 36, 12),
    DropList(C::IdDepthUnits, 288, 34, 48, 80),
    AutoCheckBox(C::IdFlip, "Flip Data", 140, 52, 90, 10),
    AutoCheckBox(C::IdAnnotateMarks, "Annotate Event Marks", 140, 64, 90, 10),
    AutoCheckBox(C::IdOverride, "Override", 140, 76, 90, 10),
    AutoCheckBox(C::IdAnnotateDistance, "Annotate Distance", 140, 88, 90, 10),
    AutoCheckBox(C::IdShowMarks, "Show Event Marks", 240, 52, 96, 10),
    AutoCheckBox(C::IdAnnotateDepth, "Annotate Depth", 240, 64, 96, 10),
    AutoCheckBox(C::IdRotateText, "Rotate Distance Text 90 degrees", 140, 100, 150, 10),
    AutoCheckBox(C::IdBothLatLong, "Show both Lat and Long", 140, 112, 150, 10),
    Label("File Name:", 6, 138, 40, 8), Edit(C::IdFileName, 48, 136, 266, 12, Style::AutoHScroll),
    PushButton(C::IdBrowse, "...", 318, 136, 16, 12),
    PushButton(C::IdBegin, "Begin Capture", 6, 156, 70, 14), PushButton(C::IdEnd, "End Capture", 82, 156, 70, 14),
    PushButton(C::IdCancel, "Cancel", 158, 156, 50, 14),
    Edit(C::IdStatus, 6, 178, 328, 12, Style::ReadOnly),
}};

// The record stores the number, not the list position: Meters is the second distance entry and is
// also kept as 2, but Pings, the third, is kept as 1. The null text ends a table; a 0 could not,
// being the value of Disabled.
const PageChoice kDistanceUnits[] = {{0, "Disabled"}, {2, "Meters"}, {1, "Pings"}, {3, "Lat Min * 100"},
                                     {4, "Long Min * 100"}, {0, nullptr}};
const PageChoice kDepthUnits[] = {{1, "Meters"}, {2, "milliseconds"}, {3, "Samples"}, {0, nullptr}};
constexpr CapturePageIds kIds{C::IdBegin, C::IdEnd, C::IdCancel, C::IdBrowse, C::IdFileName, C::IdStatus};
// Red sits in the low byte, then green, then blue: 65280 is 0x00FF00, 16711680 is 0xFF0000 and
// 16711935 is 0xFF00FF.
const PageChoice kTextColours[] = {{0, "Black"}, {255, "Red"}, {65280, "Green"}, {16711680, "Blue"},
                                   {16711935, "Magenta"}, {0, nullptr}};

} // namespace

CfgCapture::CfgCapture(JpegCapture& capture, std::function<int()> displayCount)
    : PropertyPage(kCapturePage), capture_(capture), displayCount_(std::move(displayCount))
{
    if (!displayCount_)
        displayCount_ = [] { return DisplayParameterStore::Instance().GetDisplayCount(); };
    copy_.ChangeCount = -1;
    RouteCaptureButtons(*this, *this, capture_, kIds);
    RouteStandardControls();
}

// Collecting comes before the poll, so the poll already works with the state that the collection
// step leaves behind.
void CfgCapture::SheetTick()
{
    if (capture_.State() == JpegCapture::Acquiring)
        capture_.CollectLines();
    Poll();
}

// A nonzero toControls fills the controls from the record, zero reads them back. The result is the
// count of changes, 0 without a window.
int CfgCapture::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    // The copy is brought up to date first, so an edit is laid over the capture's current settings
    // and does not bring back older values of other fields.
    capture_.CopySettingsIfChanged(copy_);
    S& s = copy_;
    ExchangeContext cx{0, this};
    PageExchangeValue(cx, toControls, IdTextColor, kTextColours, &s.TextColor);
    PageExchangeInt(cx, toControls, IdFontSize, 0, 50, &s.FontSize);
    PageExchangeValue(cx, toControls, IdDistanceUnits, kDistanceUnits, &s.GridWidthTracesMaxUnits);
    PageExchangeValue(cx, toControls, IdDepthUnits, kDepthUnits, &s.GridSpacingUnits);
    PageExchangeInt(cx, toControls, IdGridWidth, 0, 100, &s.GridWidthTraces);
    // Displays count from 0, so four displays allow 0 to 3. With a count of 0 the upper limit
    // stays 0 instead of becoming -1.
    PageExchangeInt(cx, toControls, IdDisplay, 0, std::max(0, displayCount_() - 1), &s.Display);
    PageExchangeFloat(cx, toControls, IdDepthEvery, 0, 10000, &s.GridSpacing, 0);
    PageExchangeInt(cx, toControls, IdNewFileEvery, 0, 100000, &s.UnitsPerNewFile);
    PageExchangeInt(cx, toControls, IdQuality, 0, 100, &s.QualityFactor);
    PageExchangeInt(cx, toControls, IdDecimation, 1, 1000, &s.Decimation);
    PageExchangeInt(cx, toControls, IdSampleDecimation, 1, 1000, &s.SampleDecimation);
    // The whole name the record holds.
    PageExchangeString(cx, toControls, IdFileName, s.FileName, static_cast<int>(S::FileNameMax) + 2);
    PageExchangeInt(cx, toControls, IdDistanceEvery, 0, 100000, &s.GridWidthTracesMax);
    PageExchangeFloat(cx, toControls, IdStartDepth, 0, 100000, &s.StartDepth, 0);
    PageExchangeFloat(cx, toControls, IdEndDepth, 0, 100000, &s.EndDepth, 0);
    // The last argument is a bit index, not a mask: index 4 stands for the value 16 in Flags.
    PageExchangeCheckBit(cx, toControls, IdFlip, &s.Flags, 0);
    PageExchangeCheckBit(cx, toControls, IdAnnotateMarks, &s.Flags, 1);
    PageExchangeInt(cx, toControls, IdEventMarkPercent, 0, 100, &s.EventMarkPercent);
    PageExchangeFloat(cx, toControls, IdManualSpeed, 0, 100, &s.ManualSpeed, 2);
    PageExchangeCheckBit(cx, toControls, IdOverride, &s.Flags, 2);
    PageExchangeCheckBit(cx, toControls, IdAnnotateDistance, &s.Flags, 3);
    PageExchangeCheckBit(cx, toControls, IdShowMarks, &s.Flags, 4);
    PageExchangeCheckBit(cx, toControls, IdAnnotateDepth, &s.Flags, 5);
    PageExchangeCheckBit(cx, toControls, IdRotateText, &s.Flags, 6);
    PageExchangeCheckBit(cx, toControls, IdBothLatLong, &s.Flags, 7);

    shownState_ = capture_.State();
    EnableCaptureButtons(*this, shownState_, kIds);
    // Distance unit 0 (Disabled) greys all four controls, the depth interval and the file split
    // included. A record with depth unit 0 does the same, though the depth list offers no such
    // entry.
    const bool units = s.GridWidthTracesMaxUnits != 0 && s.GridSpacingUnits != 0;
    for (int id : {IdDistanceEvery, IdDepthEvery, IdNewFileEvery, IdAnnotateDistance})
        GetDlgItem(id).EnableWindow(units);

    if (cx.changeCount) {
        // The capture gets the edit before the controls are written again, because an exchange
        // starts by copying from the capture.
        capture_.SetSettings(s);
        DoIO(1);
    }
    return cx.changeCount;
}

void CfgCapture::OnPollVisible()
{
    PollVisibleCapturePage(*this, *this, capture_, shownState_, kIds);
}

} // namespace vantu
