/*
 * Edits the record of printer 0 through one member copy, which Exchange refreshes before it moves
 * values to or from the controls. A change is written back as a whole record and then read again,
 * so the page shows what was kept. The constructor routes the storing controls to Exchange(0),
 * OnInitDialog fills the model list before the first load, and the sheet's tick reloads the page
 * when the record has moved and updates the progress line.
 */
#include "subbottom/windows/CfgPrinter.h"

#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PageExchange.h"
#include "subbottom/ThermalPrinterOutput.h"

#include <cstdio>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;
using P = CfgPrinter;

namespace {

// The number is what the record holds, not the row in the list. A null text ends a table, so 0 can
// still be a real choice, as "Disabled" is below.
const PageChoice kPorts[] = {{1, "LPT1 (0x378)"}, {2, "LPT2 (0x278)"}, {3, "LPT3 (0x3BC)"}, {0, nullptr}};
const PageChoice kGridUnits[] = {{0, "Disabled"}, {1, "Meters"}, {2, "milliseconds"}, {0, nullptr}};
const PageChoice kDistanceUnits[] = {{0, "Disabled"}, {1, "Meters"}, {0, nullptr}};

struct Switch {
    int id;
    int bit;
};
// Bit numbers in the record's Flags, not masks: bit 5, Override, has the value 32.
constexpr Switch kSwitches[] = {{P::IdReverse, 0},       {P::IdBottom, 1},          {P::IdReverseBanner, 2},
                                {P::IdReflection, 3},    {P::IdReverseLabel, 4},    {P::IdOverride, 5},
                                {P::IdAnnotateDistance, 6}, {P::IdAnnotateMarks, 7}, {P::IdShowMarks, 8}};

} // namespace

// The hidden edits near the end still take part in Exchange, so removing one here means removing
// its exchange line as well.
const DialogTemplate CfgPrinter::Template{DialogId, "Printer", 320, 200, kPage, {
    AutoCheckBox(IdOn, "Printer On", 7, 7, 60, 16, Style::PushLike),
    Label("Current Printer:", 76, 11, 58, 8),
    DropList(IdModel, 136, 9, 177, 120),
    Label("Printer Port:", 7, 32, 50, 8),
    DropList(IdPort, 60, 30, 80, 60),
    Label("Decimation (1 / N)", 160, 32, 70, 8),
    Edit(IdDecimation, 232, 30, 40, 12, Style::RightAlign),
    GroupBox("Depth Window", 7, 48, 306, 30),
    Label("Start Depth", 14, 61, 42, 8),
    Edit(IdStartDepth, 58, 59, 40, 12, Style::RightAlign),
    Label("End Depth", 110, 61, 40, 8),
    Edit(IdEndDepth, 152, 59, 40, 12, Style::RightAlign),
    Label("Gain DB", 206, 61, 30, 8),
    Edit(IdGain, 238, 59, 40, 12, Style::RightAlign),
    Label("Depth Indicator Every", 7, 86, 80, 8),
    Edit(IdGridSpacing, 90, 84, 44, 12, Style::RightAlign),
    DropList(IdGridUnits, 138, 84, 70, 60),
    Label("Distance Indictor Every", 7, 102, 80, 8),
    Edit(IdDistance, 90, 100, 44, 12, Style::RightAlign),
    DropList(IdDistanceUnits, 138, 100, 70, 60),
    AutoCheckBox(IdAnnotateDistance, "Annotate", 216, 101, 60, 10),
    Label("Manual Speed in knot", 7, 118, 80, 8),
    Edit(IdManualSpeed, 90, 116, 44, 12, Style::RightAlign),
    AutoCheckBox(IdOverride, "Override", 138, 117, 60, 10),
    AutoCheckBox(IdReverse, "Reverse Printing", 7, 136, 96, 10),
    AutoCheckBox(IdBottom, "Show Bottom Track Indicator", 108, 136, 116, 10),
    AutoCheckBox(IdReverseBanner, "Reverse Banner", 230, 136, 84, 10),
    AutoCheckBox(IdReflection, "Show Reflect Coefficient", 7, 149, 96, 10),
    AutoCheckBox(IdReverseLabel, "Reverse Annotation Label", 108, 149, 116, 10),
    AutoCheckBox(IdShowMarks, "Show Event Marks", 7, 162, 96, 10),
    AutoCheckBox(IdAnnotateMarks, "Annotate Event Marks", 108, 162, 116, 10),
    Edit(IdGridWidth, 230, 149, 30, 12, Style::Hidden),
    Label("First Grey Level:", 230, 162, 60, 8, Style::Hidden),
    Edit(IdFirstGrey, 290, 160, 24, 12, Style::Hidden),
    Label("Last Grey Level:", 230, 176, 60, 8, Style::Hidden),
    Edit(IdLastGrey, 290, 174, 24, 12, Style::Hidden),
    Edit(IdMarkPercent, 262, 149, 30, 12, Style::Hidden),
    Edit(IdStatus, 7, 180, 220, 12, Style::ReadOnly),
}};

CfgPrinter::CfgPrinter(ThermalPrinterOutput& printer) : PropertyPage(Template), printer_(printer)
{
    copy_.ChangeCount = -1;
    RouteStoringControls(*this, [this] { Exchange(0); });
}

bool CfgPrinter::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    ComboBoxCtrl combo = GetComboBox(IdModel);
    combo.ResetContent();
    // The list must be full before Exchange(1), which looks the stored model up in it. Empty names
    // are left out, so a row need not equal the index in PrinterModels; Exchange therefore works
    // by text.
    for (const std::string& name : printer_.PrinterModels())
        if (!name.empty())
            combo.AddString(name);
    Exchange(1);
    return r;
}

int CfgPrinter::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    // Fetching first keeps what the page does not show, such as the depth windows after the first,
    // at its current value when the whole record is written back.
    printer_.GetSettings(0, copy_);
    PrintSettings& s = copy_;
    ExchangeContext cx{0, this};
    // Decimation within what the printer carries out: copies for -2..-10.
    PageExchangeInt(cx, toControls, IdDecimation, PrintSettings::MinDecimation, PrintSettings::MaxDecimation,
                    &s.Decimation);
    PageExchangeInt(cx, toControls, IdFirstGrey, 0, 255, &s.PMin);
    PageExchangeInt(cx, toControls, IdLastGrey, 0, 255, &s.PMax);
    PageExchangeInt(cx, toControls, IdGridWidth, 0, 100, &s.GridWidth);
    PageExchangeInt(cx, toControls, IdGridSpacing, 0, 10000, &s.GridSpacing);
    PageExchangeInt(cx, toControls, IdMarkPercent, 0, 100, &s.MarkPercent);
    PageExchangeCheckBool(cx, toControls, IdOn, &s.Enabled);
    // No model, no printing.
    if (s.Printer.empty() && s.Enabled != 0) {
        // Done on loading too: a record that is on without a model is switched off and stored. The
        // name tested is the record's, as the list is read further down.
        s.Enabled = 0;
        ++cx.changeCount;
    }
    PageExchangeFloat(cx, toControls, IdManualSpeed, 0.0f, 100.0f, &s.ManualSpeed, 2);
    PageExchangeInt(cx, toControls, IdDistance, 0, 100000, &s.DistanceIndicator);
    PageExchangeValue(cx, toControls, IdDistanceUnits, kDistanceUnits, &s.DistanceIndicatorUnits);
    PageExchangeValue(cx, toControls, IdGridUnits, kGridUnits, &s.GridSpacingUnits);
    PageExchangeValue(cx, toControls, IdPort, kPorts, &s.Port);
    for (const Switch& sw : kSwitches)
        PageExchangeCheckBit(cx, toControls, sw.id, &s.Flags, sw.bit);
    ComboBoxCtrl combo = GetComboBox(IdModel);
    if (toControls == 1) {
        // The model of that very name, else the first that begins with it.
        int found = -1;
        if (!s.Printer.empty()) {
            // Exact match first, or a stored "A1" could select an earlier "A10". The prefix search
            // also finds a model whose name was cut to NameMax characters when stored; a match on
            // a shorter prefix replaces the stored name at the next Exchange(0).
            found = combo.FindStringExact(-1, s.Printer);
            if (found < 0)
                found = combo.FindString(-1, s.Printer);
        }
        if (combo.GetCurSel() != found)
            combo.SetCurSel(found);
    } else if (toControls == 0) {
        // No selection leaves the stored name alone.
        const int at = combo.GetCurSel();
        if (at >= 0) {
            std::string name = combo.GetLBText(at).substr(0, NameMax);
            // Both sides are cut to the same length, so a longer stored name that agrees in its
            // first 100 characters does not count as a change.
            if (name != s.Printer.substr(0, NameMax)) {
                s.Printer = std::move(name);
                ++cx.changeCount;
            }
        }
    }
    PageExchangeFloat(cx, toControls, IdGain, -100.0f, 100.0f, &s.Gain[0], 2);
    PageExchangeInt(cx, toControls, IdStartDepth, 0, 10000, &s.StartDepth[0]);
    PageExchangeInt(cx, toControls, IdEndDepth, 0, 10000, &s.EndDepth[0]);
    // The nested load fetches into the same copy that s refers to. Its own count is dropped; the
    // caller gets the changes of this call.
    if (cx.changeCount) {
        printer_.SetSettings(0, s);
        Exchange(1);
    }
    return cx.changeCount;
}

std::string CfgPrinter::StatusText(const std::array<int, 7>& st, int bannerPercent)
{
    char text[128];
    // Element 6 is printed before element 5. Four numbers of at most 11 characters make 76 with
    // the fixed text, so the buffer holds them.
    std::snprintf(text, sizeof text, "Lines printed %d, Banner %d%%, OF %d Z %d", st[4], bannerPercent, st[6], st[5]);
    return text;
}

void CfgPrinter::SheetTick()
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    if (printer_.GetSettings(0, copy_))
        Exchange(1);
    const std::string text = StatusText(printer_.GetPrinterStatus(0), printer_.BannerProgressPercent(0));
    // Set only when it differs, so a steady line is not redrawn at every tick.
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
}

} // namespace subbottom
