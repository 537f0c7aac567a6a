/*
 * Lets the operator edit the settings of a JPEG image capture and start, end or cancel it. Data
 * passes through ExchangeData in both directions: it refreshes copy_ from the capture, runs each
 * field between copy_ and its control, and hands copy_ back with SetSettings when something
 * changed. A direction of 1 fills the controls and 0 reads them. The same pass renews the button
 * states and shownState_, while the two poll methods serve the capture between exchanges.
 */
#include "subbottom/windows/CfgCapture.h"

#include "core/windows/pages/PageExchange.h"
#include "display/waterfall/windows/CapturePageParts.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/Application.h"
#include "subbottom/DisplayParameterStore.h"

#include <algorithm>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using vantu::ExchangeContext;
using vantu::JpegCapture;
using vantu::PageChoice;
using C = CfgCapture;

namespace {

// The number is the stored setting, not the list position. The null text ends the table, so a real
// entry may hold 0, as Disabled does in the table below.
const PageChoice kDepthUnits[] = {{1, "Meters"}, {2, "milliseconds"}, {0, nullptr}};
const PageChoice kDistanceUnits[] = {{0, "Disabled"}, {2, "Meters"}, {0, nullptr}};
constexpr vantu::CapturePageIds kIds{C::IdBegin, C::IdEnd, C::IdCancel, C::IdBrowse, C::IdFileName, C::IdStatus};

} // namespace

// The hidden fields still need their controls, because ExchangeData runs them in the same way as
// the visible ones.
const DialogTemplate CfgCapture::Template{173, "Image Capture", 320, 214, kPage, {
    Label("JPEG File Name", 7, 9, 60, 8),
    Edit(IdFileName, 70, 7, 218, 12, Style::AutoHScroll),
    PushButton(IdBrowse, "...", 292, 6, 21, 14),
    Label("Ping Decimation", 7, 28, 78, 8),
    Edit(IdDecimation, 88, 26, 44, 12, Style::RightAlign),
    Label("Sample Decimation:", 7, 44, 78, 8),
    Edit(IdSampleDecimation, 88, 42, 44, 12, Style::RightAlign),
    Label("JPeg Quality Factor", 7, 60, 78, 8),
    Edit(IdQuality, 88, 58, 44, 12, Style::RightAlign),
    Label("Start Depth", 7, 76, 78, 8),
    Edit(IdStartDepth, 88, 74, 44, 12, Style::RightAlign),
    Label("End Depth", 7, 92, 78, 8),
    Edit(IdEndDepth, 88, 90, 44, 12, Style::RightAlign),
    Label("Manual Speed in knot", 7, 108, 78, 8),
    Edit(IdManualSpeed, 88, 106, 44, 12, Style::RightAlign),
    AutoCheckBox(IdOverride, "Override", 138, 107, 50, 10),
    AutoCheckBox(IdFlip, "Flip Data", 200, 27, 110, 10),
    AutoCheckBox(IdAnnotateMarks, "Annotate Event Marks", 200, 43, 110, 10),
    AutoCheckBox(IdShowMarks, "Show Event Marks", 200, 59, 110, 10),
    AutoCheckBox(IdAnnotateDepth, "Annotate Depth", 200, 75, 110, 10),
    AutoCheckBox(IdAnnotateDistance, "Annotate Distance", 200, 91, 110, 10),
    Label("Depth Indicator Every", 7, 128, 120, 8),
    Edit(IdDepthEvery, 130, 126, 44, 12, Style::RightAlign),
    DropList(IdDepthUnits, 178, 126, 64, 60),
    Label("Distance Indictor Every", 7, 144, 120, 8),
    Edit(IdDistanceEvery, 130, 142, 44, 12, Style::RightAlign),
    DropList(IdDistanceUnits, 178, 142, 64, 60),
    Label("New File Every (0 => Disabled)", 7, 160, 120, 8),
    Edit(IdNewFileEvery, 130, 158, 44, 12, Style::RightAlign),
    // Kept in the settings, not offered.
    Label("Display #", 250, 128, 40, 8, Style::Hidden),
    Edit(IdDisplay, 292, 126, 21, 12, Style::RightAlign | Style::Hidden),
    Label("Grid Width in Traces", 250, 144, 40, 8, Style::Hidden),
    Edit(IdGridWidth, 292, 142, 21, 12, Style::RightAlign | Style::Hidden),
    Label("Event Mark Percent", 250, 160, 40, 8, Style::Hidden),
    Edit(IdEventMarkPercent, 292, 158, 21, 12, Style::RightAlign | Style::Hidden),
    PushButton(IdBegin, "Begin Capture", 7, 178, 60, 14),
    PushButton(IdEnd, "End Capture", 71, 178, 60, 14),
    PushButton(IdCancel, "Cancel", 135, 178, 50, 14),
    Edit(IdStatus, 7, 196, 306, 12, Style::ReadOnly | Style::AutoHScroll),
}};

CfgCapture::CfgCapture(SetupPageServices services, JpegCapture& capture)
    : PropertyPage(Template), services_(std::move(services)), capture_(capture)
{
    // One less than the capture's count makes copy_ look out of date, so the first
    // CopySettingsIfChanged fills it: at a count of 7 the copy starts with 6.
    copy_.ChangeCount = capture_.GetSettings().ChangeCount - 1;
    vantu::RouteCaptureButtons(*this, *this, capture_, kIds);
    RouteStandardControls();
}

bool CfgCapture::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

// The limit counts bytes of the text: 179 pass, 180 bring up the message and make ExchangeData
// turn the store into a reload.
bool CfgCapture::FileNameFits()
{
    if (GetDlgItemText(IdFileName).size() <= std::size_t(FileNameMax))
        return true;
    platform::process::MessageBox("Please enter no more than " + std::to_string(FileNameMax) + " characters.",
                                  ApplicationTitle(), platform::process::MB_OK | platform::process::MB_ICONEXCLAMATION);
    return false;
}

int CfgCapture::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    // An over-long name stores nothing: the page shows the settings again.
    if (toControls == 0 && !FileNameFits())
        toControls = 1;
    // The copy is refreshed before the controls are read, so that changes are counted against the
    // settings now in force.
    capture_.CopySettingsIfChanged(copy_);
    vantu::JpegCaptureSettings& s = copy_;
    // Without a display store one display is assumed, which leaves 0 as the only display number.
    const int displays = services_.displays ? services_.displays->GetChannelCount() : 1;
    ExchangeContext cx{0, this};
    PageExchangeString(cx, toControls, IdFileName, s.FileName, FileNameMax + 2);
    PageExchangeInt(cx, toControls, IdDecimation, 1, 1000, &s.Decimation);
    PageExchangeInt(cx, toControls, IdSampleDecimation, 1, 1000, &s.SampleDecimation);
    PageExchangeInt(cx, toControls, IdQuality, 0, 100, &s.QualityFactor);
    PageExchangeFloat(cx, toControls, IdStartDepth, 0, 100000, &s.StartDepth, 0);
    PageExchangeFloat(cx, toControls, IdEndDepth, 0, 100000, &s.EndDepth, 0);
    PageExchangeFloat(cx, toControls, IdDepthEvery, 0, 10000, &s.GridSpacing, 0);
    PageExchangeValue(cx, toControls, IdDepthUnits, kDepthUnits, &s.GridSpacingUnits);
    PageExchangeInt(cx, toControls, IdDistanceEvery, 0, 100000, &s.GridWidthTracesMax);
    PageExchangeValue(cx, toControls, IdDistanceUnits, kDistanceUnits, &s.GridWidthTracesMaxUnits);
    PageExchangeInt(cx, toControls, IdNewFileEvery, 0, 100000, &s.UnitsPerNewFile);
    PageExchangeFloat(cx, toControls, IdManualSpeed, 0, 100, &s.ManualSpeed, 2);
    // Each check box owns one bit of Flags, and the last argument is the bit's number, not a mask.
    // Flip Data and Show Event Marks together give bits 0 and 4, a value of 17. The bit numbers do
    // not follow the order of the boxes on the page.
    PageExchangeCheckBit(cx, toControls, IdOverride, &s.Flags, 2);
    PageExchangeCheckBit(cx, toControls, IdFlip, &s.Flags, 0);
    PageExchangeCheckBit(cx, toControls, IdAnnotateMarks, &s.Flags, 1);
    PageExchangeCheckBit(cx, toControls, IdAnnotateDistance, &s.Flags, 3);
    PageExchangeCheckBit(cx, toControls, IdShowMarks, &s.Flags, 4);
    PageExchangeCheckBit(cx, toControls, IdAnnotateDepth, &s.Flags, 5);
    // Display numbers start at 0, so two displays allow 0 to 1. The max keeps the upper limit from
    // falling to -1 when the store reports no displays.
    PageExchangeInt(cx, toControls, IdDisplay, 0, std::max(0, displays - 1), &s.Display);
    PageExchangeInt(cx, toControls, IdGridWidth, 0, 100, &s.GridWidthTraces);
    PageExchangeInt(cx, toControls, IdEventMarkPercent, 0, 100, &s.EventMarkPercent);

    // The state is remembered together with enabling the buttons, so that shownState_ matches what
    // the page shows.
    shownState_ = capture_.State();
    vantu::EnableCaptureButtons(*this, shownState_, kIds);
    // Both units must be set for these four controls to be live. The depth list offers no 0, so on
    // the page it is Disabled in the distance list that greys them, the depth spacing included.
    const bool units = s.GridWidthTracesMaxUnits != 0 && s.GridSpacingUnits != 0;
    for (int id : {IdNewFileEvery, IdDepthEvery, IdDistanceEvery, IdAnnotateDistance})
        GetDlgItem(id).EnableWindow(units);

    // A value the page had to clamp while showing it is stored as well.
    vantu::JpegCaptureSettings held = capture_.GetSettings();
    // The counts are made equal so that the comparison below turns on the settings alone.
    held.ChangeCount = s.ChangeCount;
    // This adds a change only when none was counted. A quality of 150 shown as 100 makes held and
    // s differ, the count goes from 0 to 1, and the 100 is stored.
    if (!(held == s) && cx.changeCount == 0)
        ++cx.changeCount;
    if (cx.changeCount)
        capture_.SetSettings(s);
    return cx.changeCount;
}

// Work on the controls belongs in OnPollVisible, because this poll also runs while nothing is
// shown.
void CfgCapture::OnPoll()
{
    capture_.CollectLines();
}

// Passing shownState_ gives the helper the state for which the buttons were last set.
void CfgCapture::OnPollVisible()
{
    vantu::PollVisibleCapturePage(*this, *this, capture_, shownState_, kIds);
}

} // namespace subbottom
