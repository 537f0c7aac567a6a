/*
 * Edits which items the status bar shows, its font size, line count and time source, and opens the
 * editor for the custom fields. Everything lives in one settings record of the status manager:
 * ExchangeData copies it, moves values to or from the controls and stores it when something
 * changed. The custom field editor reaches the same record through a small adapter that exposes
 * just the custom part. Captions of the custom check boxes come from the field descriptions and
 * are refreshed apart from the check marks.
 */
#include "subbottom/windows/SetupStatus.h"

#include "core/windows/pages/PageExchange.h"
#include "subbottom/StatusAlertManager.h"

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;

namespace {

// The null text ends the list; the number, not the position, is what is stored in TimeSource.
const PageChoice kTimeSources[] = {{0, "NMEA"}, {1, "CPU Clock"}, {0, nullptr}};

// One row of check boxes 12 units apart.
constexpr int Row(int n) { return 18 + 12 * n; }

} // namespace

StatusCustomFields StatusModuleFields::GetCustomFields() { return status_.GetStatusSettings().Custom; }

// Reads the whole record and replaces just the custom part, so the other status settings keep
// their values when the editor stores its fields.
void StatusModuleFields::SetCustomFields(const StatusCustomFields& fields)
{
    StatusSettings s = status_.GetStatusSettings();
    s.Custom = fields;
    status_.SetStatusSettings(s);
}

// Rows start at 18 and step by 12, so Row(6) is 90 and its box ends at 100, inside the frame that
// ends at 105. An eighth row would start at 102 and end at 112, running into the second frame at
// 109. The custom boxes fill the left column with indexes 0 to 3 and the right one with 4 to 7,
// and their captions here are placeholders until a description replaces them.
const DialogTemplate SetupStatus::Template{167, "Status Bar", 320, 218, kPage, {
    GroupBox("", 7, 7, 306, 98),
    AutoCheckBox(IdSbPing, "SB Ping", 14, Row(0), 90, 10),
    AutoCheckBox(IdSbGain, "SB Gain", 14, Row(1), 90, 10),
    AutoCheckBox(IdSbSignal, "SB Signal", 14, Row(2), 90, 10),
    AutoCheckBox(IdSbPulseId, "SB PulseID", 14, Row(3), 90, 10),
    AutoCheckBox(IdPulseInfo, "Pulse Info", 14, Row(4), 90, 10),
    AutoCheckBox(IdKp, "KP Value", 14, Row(5), 90, 10),
    AutoCheckBox(IdLatLong, "Lat/Long or XY", 14, Row(6), 90, 10),
    AutoCheckBox(IdCourseSpeed, "Course / Speed", 114, Row(0), 90, 10),
    AutoCheckBox(IdTime, "Time", 114, Row(1), 90, 10),
    AutoCheckBox(IdPitchRoll, "Pitch / Roll", 114, Row(2), 90, 10),
    AutoCheckBox(IdMark, "Mark #", 114, Row(3), 90, 10),
    AutoCheckBox(IdAnnotation, "Annotation", 114, Row(4), 90, 10),
    AutoCheckBox(IdOverflow, "Overflow Check", 114, Row(5), 90, 10),
    AutoCheckBox(IdSample, "Sample #", 114, Row(6), 90, 10),
    AutoCheckBox(IdDepth, "Cursor Depth", 214, Row(0), 92, 10),
    AutoCheckBox(IdPressure, "Pressure", 214, Row(1), 92, 10),
    AutoCheckBox(IdDepthEstimate, "Depth Estimate", 214, Row(2), 92, 10),
    AutoCheckBox(IdTemperature, "Temperature", 214, Row(3), 92, 10),
    AutoCheckBox(IdReflectionCoef, "Reflection Coef", 214, Row(4), 92, 10),
    AutoCheckBox(IdSsblPosition, "SSBL Position", 214, Row(5), 92, 10),
    GroupBox("", 7, 109, 306, 64),
    AutoCheckBox(CustomIds[0], "Custom Field 1", 14, 120, 104, 10),
    AutoCheckBox(CustomIds[1], "Custom Field 2", 14, 132, 104, 10),
    AutoCheckBox(CustomIds[2], "Custom Field 3", 14, 144, 104, 10),
    AutoCheckBox(CustomIds[3], "Custom Field 4", 14, 156, 104, 10),
    AutoCheckBox(CustomIds[4], "Custom Field 5", 122, 120, 104, 10),
    AutoCheckBox(CustomIds[5], "Custom Field 6", 122, 132, 104, 10),
    AutoCheckBox(CustomIds[6], "Custom Field 7", 122, 144, 104, 10),
    AutoCheckBox(CustomIds[7], "Custom Field 8", 122, 156, 104, 10),
    PushButton(IdEditFields, "Edit Custom Fields", 232, 134, 74, 14),
    Label("Status Font Size:", 10, 182, 84, 8),
    Edit(IdFontSize, 96, 180, 30, 12, Style::RightAlign),
    Label("Time Date Source:", 148, 182, 66, 8),
    DropList(IdTimeSource, 216, 180, 90, 60),
    Label("Number of Status Lines:", 10, 198, 84, 8),
    Edit(IdStatusLines, 96, 196, 30, 12, Style::RightAlign),
}};

// The page and its adapter share one status manager, which is held by reference and has to outlive
// the page. The preset file name is just kept for the editor.
SetupStatus::SetupStatus(StatusAlertManager& status, std::string presetFile)
    : PropertyPage(Template), status_(status), fields_(status), presetFile_(std::move(presetFile))
{
    On(BN_CLICKED, IdEditFields, [this] { EditCustomFields(); });
    RouteStandardControls();
}

bool SetupStatus::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    // Sets captions and visibility once the controls exist; DoIO then loads the values, including
    // those of boxes hidden here.
    CaptionCustomFields();
    DoIO(1);
    return r;
}

int SetupStatus::GetChangeCount() { return status_.GetStatusChangeCount(); }

int SetupStatus::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    // Works on a copy of the full record, so fields without a control on this page go back
    // unchanged when it is stored.
    StatusSettings s = status_.GetStatusSettings();
    ExchangeContext cx{0, this};
    // The five sub-bottom items share one flag word, one bit each, unlike the separate fields
    // below. With just "SB Ping" (bit 0) and "SB Signal" (bit 2) ticked, these bits give 1 + 4 =
    // 5.
    PageExchangeCheckBit(cx, toControls, IdSbPing, &s.SUBFlags, 0);
    PageExchangeCheckBit(cx, toControls, IdSbGain, &s.SUBFlags, 1);
    PageExchangeCheckBit(cx, toControls, IdSbSignal, &s.SUBFlags, 2);
    PageExchangeCheckBit(cx, toControls, IdSbPulseId, &s.SUBFlags, 3);
    PageExchangeCheckBit(cx, toControls, IdPulseInfo, &s.SUBFlags, 4);
    PageExchangeCheckBool(cx, toControls, IdKp, &s.KP);
    PageExchangeCheckBool(cx, toControls, IdLatLong, &s.LatLong);
    PageExchangeCheckBool(cx, toControls, IdCourseSpeed, &s.CourseSpeed);
    PageExchangeCheckBool(cx, toControls, IdTime, &s.Time);
    PageExchangeCheckBool(cx, toControls, IdPitchRoll, &s.PitchRoll);
    PageExchangeCheckBool(cx, toControls, IdMark, &s.Mark);
    PageExchangeCheckBool(cx, toControls, IdAnnotation, &s.Annotation);
    PageExchangeCheckBool(cx, toControls, IdOverflow, &s.Overflow);
    PageExchangeCheckBool(cx, toControls, IdSample, &s.Sample);
    PageExchangeCheckBool(cx, toControls, IdDepth, &s.Depth);
    PageExchangeCheckBool(cx, toControls, IdPressure, &s.Pressure);
    PageExchangeCheckBool(cx, toControls, IdDepthEstimate, &s.DepthEstimate);
    PageExchangeCheckBool(cx, toControls, IdTemperature, &s.Temperature);
    PageExchangeCheckBool(cx, toControls, IdReflectionCoef, &s.ReflectionCoef);
    // Box and custom field are matched by index, so the order of CustomIds has to follow the order
    // of the Custom array. Hidden boxes are exchanged too, so hiding one does not clear its enable
    // value.
    for (std::size_t n = 0; n < CustomIds.size(); ++n)
        PageExchangeCheckBool(cx, toControls, CustomIds[n], &s.Custom[n].Enable);
    PageExchangeInt(cx, toControls, IdFontSize, 5, 100, &s.FontSize);
    PageExchangeInt(cx, toControls, IdStatusLines, 0, 3, &s.StatusLines);
    PageExchangeValue(cx, toControls, IdTimeSource, kTimeSources, &s.TimeSource);
    // Storing only on a counted change keeps an exchange that altered nothing from writing the
    // settings.
    if (cx.changeCount)
        status_.SetStatusSettings(s);
    return cx.changeCount;
}

void SetupStatus::CaptionCustomFields()
{
    if (!HasWindow())
        return;
    const StatusSettings s = status_.GetStatusSettings();
    for (std::size_t n = 0; n < CustomIds.size(); ++n) {
        const std::string& desc = s.Custom[n].Desc;
        // An empty description leaves the caption as it is, so a box is not left without a label.
        if (!desc.empty())
            SetDlgItemText(CustomIds[n], desc);
        // Only the left column is hidden for want of a description. With both empty, index 1
        // disappears, while index 5 stays visible with the caption it had.
        if (n < 4)
            GetDlgItem(CustomIds[n]).ShowWindow(desc.empty() ? SW_HIDE : SW_SHOW);
    }
}

void SetupStatus::EditCustomFields()
{
    // The editor works through the adapter on the status manager's record, not on a copy held by
    // this page.
    SetupStatusEditSpecialDlg editor(fields_, this, presetFile_);
    if (editor.DoModal() == IDOK)
        CaptionCustomFields();
    // Runs after Cancel as well, so the check boxes match the stored settings however the dialog
    // was closed.
    DoIO(1);
}

} // namespace subbottom
