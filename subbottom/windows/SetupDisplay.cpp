/*
 * Edits two stores from one page: the processing record of the display picked by the constructor's
 * index, and the three heave sensor fields of the general settings. ExchangeData changes the
 * record inside the display store's Modify call and carries the general fields in a local copy,
 * which it writes back afterwards. ChoosePalette takes a shorter path: it puts a chosen file
 * straight into the record and then refills the controls.
 */
#include "subbottom/windows/SetupDisplay.h"

#include "core/windows/pages/PageExchange.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/CommonDialogs.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;

namespace {

const PageChoice kHeaveSources[] = {
    {0, "No Heave Compensation"}, {1, "Swell Filter"}, {2, "Heave Sensor"}, {0, nullptr}};

} // namespace

const DialogTemplate SetupDisplay::Template{166, "Display Page 2", 320, 262, kPage, {
    GroupBox("Palette", 7, 7, 150, 46),
    Edit(IdPalette, 14, 20, 116, 12, Style::AutoHScroll, int(PaletteMax)),
    PushButton(IdBrowsePalette, "...", 133, 19, 18, 14),
    AutoCheckBox(IdInvert, "Invert", 14, 37, 50, 10),
    GroupBox("Reflection Coef", 163, 7, 150, 46),
    Label("Calibration Offset DB", 170, 22, 90, 8),
    Edit(IdRcCal, 264, 20, 42, 12, Style::RightAlign),
    Label("Time Constant in Pings", 170, 37, 90, 8),
    Edit(IdRcTimeConst, 264, 35, 42, 12, Style::RightAlign),
    GroupBox("Direct Path Removal", 7, 58, 150, 78),
    AutoCheckBox(IdDirectEnable, "Enable", 14, 70, 40, 10),
    AutoCheckBox(IdDirectHold, "Hold Current Value", 66, 70, 84, 10),
    Label("From:", 14, 87, 40, 8),
    Edit(IdDirectFrom, 100, 85, 50, 12, Style::RightAlign),
    Label("To:", 14, 103, 40, 8),
    Edit(IdDirectTo, 100, 101, 50, 12, Style::RightAlign),
    Label("Trace Avg Samples", 14, 119, 80, 8),
    Edit(IdDirectTraces, 100, 117, 50, 12, Style::RightAlign),
    GroupBox("Heave Compensator", 163, 58, 150, 78),
    DropList(IdHeaveSource, 170, 70, 136, 60),
    Label("Swell Filter Pings:", 170, 89, 80, 8),
    Edit(IdSwellPings, 264, 87, 42, 12, Style::RightAlign),
    Label("Use Depth Estimate Based on Pressure Sensor to Display", 7, 142, 240, 8),
    Label("Data in an Absolute Depth Scale if value is > 0:", 7, 152, 240, 8),
    Label("Max Abs Depth or 0 (Disabled):", 7, 166, 120, 8),
    Edit(IdMaxDepth, 128, 164, 50, 12, Style::RightAlign),
    GroupBox("Heave Sensor Mounting Position / Pitch Roll Lever Arms", 7, 182, 306, 76),
    Label("Aft / Fore Offset", 14, 196, 96, 8),
    Edit(IdAftOffset, 112, 194, 50, 12, Style::RightAlign),
    Label("M", 166, 196, 10, 8),
    Label("Port / Starboard Offset", 14, 212, 96, 8),
    Edit(IdPortOffset, 112, 210, 50, 12, Style::RightAlign),
    Label("M", 166, 212, 10, 8),
    Label("Sensor / Calibration Scale Factor (use -1 for inverted)", 14, 228, 196, 8),
    Edit(IdHeaveScale, 212, 226, 50, 12, Style::RightAlign),
    Label("Notes: Transducer forward or starboard of heave sensor has", 14, 242, 290, 8),
    Label("positive offset.", 14, 250, 290, 8),
}};

SetupDisplay::SetupDisplay(SetupPageServices services, int display)
    : PropertyPage(Template), services_(std::move(services)), display_(display)
{
    On(BN_CLICKED, IdBrowsePalette, [this] { ChoosePalette(); });
    RouteStandardControls();
}

bool SetupDisplay::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

// The page draws on two stores, so their counts are added: the sum goes up when either the record
// or the general settings change.
int SetupDisplay::GetChangeCount()
{
    return services_.displays->PeekRecord(display_).ChangeCount + services_.general->GetChangeCount();
}

int SetupDisplay::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    // A copy made outside the Modify call: the lambda edits it next to the record, and the general
    // store gets its values only after Modify has returned.
    GeneralSettingsFields g = services_.general->Get();
    int changes = 0;
    int directPath = 0;
    services_.displays->Modify(display_, [&](DisplayProcessingParameters& r) {
        ExchangeContext cx{0, this};
        // The size passed is two more than the edit's own limit: 61 for 59 characters.
        PageExchangeString(cx, toControls, IdPalette, r.Pal, int(PaletteMax) + 2);
        PageExchangeCheckBool(cx, toControls, IdInvert, &r.PalInvert);
        PageExchangeFloat(cx, toControls, IdRcCal, -10000.0f, 10000.0f, &r.RCCalValue, 1);
        PageExchangeFloat(cx, toControls, IdRcTimeConst, 0.0f, 1000.0f, &r.RCTimeConst, 1);
        PageExchangeCheckBool(cx, toControls, IdDirectEnable, &r.DirectPathEnable);
        PageExchangeFloat(cx, toControls, IdDirectFrom, 0.0f, 10000.0f, &r.DirectPath0, 1);
        PageExchangeFloat(cx, toControls, IdDirectTo, 0.0f, 10000.0f, &r.DirectPathn, 1);
        PageExchangeInt(cx, toControls, IdDirectTraces, 0, 10000, &r.DirectPathTraces);
        PageExchangeCheckBool(cx, toControls, IdDirectHold, &r.DirectPathFreeze);
        PageExchangeValue(cx, toControls, IdHeaveSource, kHeaveSources, &r.HeaveSource);
        PageExchangeInt(cx, toControls, IdSwellPings, 0, 400, &r.HeaveTimeConst);
        PageExchangeInt(cx, toControls, IdMaxDepth, 0, 10000, &r.MaxDepth);
        PageExchangeFloat(cx, toControls, IdAftOffset, -10000.0f, 10000.0f, &g.SternHeaveSensorOffset, 2);
        PageExchangeFloat(cx, toControls, IdPortOffset, -10000.0f, 10000.0f, &g.PortHeaveSensorOffset, 2);
        PageExchangeFloat(cx, toControls, IdHeaveScale, -10000.0f, 10000.0f, &g.HeaveScale, 3);
        changes = cx.changeCount;
        // Taken after the exchange, so it holds the record's value when filling and the fresh tick
        // when reading.
        directPath = r.DirectPathEnable;
        return changes != 0;
    });
    // Copies just the page's three fields into the live settings. Assigning all of g would also
    // put back the values the other fields had when Get was called, undoing a change made since.
    if (changes)
        services_.general->Change([&g](GeneralSettingsFields& f) {
            f.SternHeaveSensorOffset = g.SternHeaveSensorOffset;
            f.PortHeaveSensorOffset = g.PortHeaveSensorOffset;
            f.HeaveScale = g.HeaveScale;
            return true;
        });
    // Runs in both directions, so these controls follow the tick at once. IdDirectEnable is not in
    // the list: once disabled, it could not be ticked again.
    for (int id : {IdDirectFrom, IdDirectTo, IdDirectTraces, IdDirectHold})
        GetDlgItem(id).EnableWindow(directPath != 0);
    return changes;
}

// Starts the file dialog at the current palette and stores the choice in the record. Cancelling,
// an empty result or a path over the limit leaves the record as it was.
void SetupDisplay::ChoosePalette()
{
    const std::string current = services_.displays->PeekRecord(display_).Pal;
    FileDialogRequest request;
    request.title = "Select Any Vantu Sonar Palette File";
    request.filters = {{"Palette File", "*.*"}};
    // Splits at the last slash of either kind: C:\pal\blue.pal gives folder C:\pal and name
    // blue.pal. A bare blue.pal has no slash, so the folder becomes "." and the whole text is the
    // name.
    const std::size_t cut = current.find_last_of("/\\");
    request.initialFolder = cut == std::string::npos ? "." : current.substr(0, cut);
    request.initialName = cut == std::string::npos ? current : current.substr(cut + 1);
    // OFN_NOCHANGEDIR asks the dialog to leave the working directory alone, which the "." above
    // refers to.
    request.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    request.owner = this;
    const std::optional<FileDialogResult> chosen = ChooseFile(request);
    if (!chosen || chosen->names.empty())
        return;
    const std::string path = chosen->Path();
    // The record holds 59 characters: a longer path would name another file.
    if (path.size() > PaletteMax) {
        platform::process::MessageBox(PaletteTooLongText, PaletteTooLongTitle, platform::process::MB_OK);
        return;
    }
    // Choosing the palette already in use returns false, so it does not report a change.
    services_.displays->Modify(display_, [&path](DisplayProcessingParameters& r) {
        if (r.Pal == path)
            return false;
        r.Pal = path;
        return true;
    });
    // Puts the new path into the palette edit, which still shows the old one.
    DoIO(1);
}

} // namespace subbottom
