/*
 * Lays out the printer page and moves values between its controls, a private settings record and
 * the print manager. Exchange is the centre: it refreshes the record, passes the fields one way
 * and, on a counted change, stores the record and shows it again. Storing controls reach it
 * through the route set in the constructor, the sheet's timer through SheetTick. Both paths share
 * `copy_`, whose change count tells whether the manager holds something newer.
 */
#include "vantu/windows/CfgPrinter.h"

#include "platform/ui/DialogTemplate.h"
#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PageExchange.h"

#include <algorithm>
#include <cstdio>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using P = CfgPrinter;

namespace {

std::vector<ControlTemplate> PrinterControls()
{
    std::vector<ControlTemplate> c = {
        AutoCheckBox(P::IdOn, "Printer On", 6, 6, 60, 10),
        Label("Current Printer:", 80, 7, 56, 8), DropList(P::IdModel, 138, 5, 110, 120),
        Label("Port:", 256, 7, 20, 8), Edit(P::IdPort, 276, 5, 28, 12),
        Label("Decimation (1..N):", 6, 24, 70, 8), Edit(P::IdDecimation, 80, 22, 36, 12),
        Label("First Grey Level:", 6, 40, 70, 8), Edit(P::IdFirstGrey, 80, 38, 36, 12),
        Label("Last Grey Level:", 6, 56, 70, 8), Edit(P::IdLastGrey, 80, 54, 36, 12),
        Label("Grid Width Traces:", 130, 24, 70, 8), Edit(P::IdGridWidth, 204, 22, 36, 12),
        Label("Grid Spacing:", 130, 40, 70, 8), Edit(P::IdGridSpacing, 204, 38, 36, 12),
        AutoCheckBox(P::IdReflection, "Show Reflection Coef", 130, 56, 100, 10),
        Label("%", 40, 74, 36, 8), Label("Start At", 80, 74, 40, 8), Label("Total Depth", 124, 74, 44, 8),
        Label("Gain DB", 172, 74, 40, 8),
    };
    for (int d = 0; d < 3; ++d) {
        const P::StripIds& ids = P::Strips[std::size_t(d)];
        // Rows sit 16 units apart at 86, 102 and 118; a fourth at 134 would run into the status
        // line at 140.
        const int y = 86 + d * 16;
        c.push_back(Label("D" + std::to_string(d), 6, y + 2, 20, 8));
        c.push_back(Edit(ids.percent, 36, y, 36, 12));
        c.push_back(Edit(ids.start, 80, y, 40, 12));
        c.push_back(Edit(ids.depth, 124, y, 44, 12));
        c.push_back(Edit(ids.gain, 172, y, 40, 12));
    }
    c.push_back(Edit(P::IdStatus, 6, 140, 298, 12, Style::ReadOnly));
    return c;
}

const DialogTemplate kPrinterPage{P::DialogId, "Printer", 310, 160, kPage, PrinterControls()};

} // namespace

CfgPrinter::CfgPrinter(PrintManager& manager) : PropertyPage(kPrinterPage), manager_(manager)
{
    // A count of -1 marks the copy as not yet filled, so the first comparison with the manager's
    // count finds a difference.
    copy_.ChangeCount = -1;
    RouteStoringControls(*this, [this] { Exchange(0); });
}

bool CfgPrinter::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    ComboBoxCtrl combo = GetComboBox(IdModel);
    combo.ResetContent();
    for (const std::string& name : manager_.PrinterTypes())
        combo.AddString(name);
    // The model list has to be filled first, because Exchange selects the stored printer by
    // searching that list.
    Exchange(1);
    return r;
}

int CfgPrinter::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    // Refreshing before the controls are read keeps newer values in fields this page does not
    // show, since the whole record is stored back below.
    manager_.CopySettingsIfChanged(printerIndex, copy_);
    PrintSettings& s = copy_;
    ExchangeContext cx{0, this};
    PageExchangeInt(cx, toControls, IdDecimation, -10, 100, &s.Decimation);
    PageExchangeInt(cx, toControls, IdFirstGrey, 0, 255, &s.PMin);
    PageExchangeInt(cx, toControls, IdLastGrey, 0, 255, &s.PMax);
    PageExchangeInt(cx, toControls, IdGridWidth, 0, 100, &s.GridWidth);
    PageExchangeFloat(cx, toControls, IdGridSpacing, 0, 10000, &s.GridSpacing, 0);
    PageExchangeCheckBool(cx, toControls, IdOn, &s.Enabled);
    PageExchangeInt(cx, toControls, IdPort, 1, 10000, &s.Port, PageHex);
    PageExchangeCheckBit(cx, toControls, IdReflection, &s.Flags, 0);
    ComboBoxCtrl combo = GetComboBox(IdModel);
    if (toControls == 1) {
        // The first model beginning with the stored name, in any case.
        const int found = s.Printer.empty() ? -1 : combo.FindString(-1, s.Printer);
        // With no match `found` is -1, which clears the selection. A prefix is enough: stored "ab"
        // selects "ABC", and the next pass from the controls then stores "ABC" as a change.
        if (combo.GetCurSel() != found)
            combo.SetCurSel(found);
    } else if (toControls == 0) {
        // No selection (a stored model the capability file does not list)
        // leaves the stored name alone.
        const int at = combo.GetCurSel();
        if (at >= 0) {
            // Both names are cut to NameMax before comparing, so a longer one does not count as
            // changed on every pass.
            std::string name = combo.GetLBText(at).substr(0, NameMax);
            if (name != s.Printer.substr(0, NameMax)) {
                s.Printer = std::move(name);
                ++cx.changeCount;
            }
        }
    }
    for (std::size_t d = 0; d < Strips.size(); ++d) {
        PrintStrip& strip = s.Strip[d];
        PageExchangeFloat(cx, toControls, Strips[d].gain, -100, 100, &strip.Gain, 2);
        PageExchangeFloat(cx, toControls, Strips[d].start, 0, 10000, &strip.StartDepth, 0);
        PageExchangeFloat(cx, toControls, Strips[d].depth, 0, 10000, &strip.Depth, 0);
        PageExchangeInt(cx, toControls, Strips[d].percent, 0, 100, &strip.Percent);
    }
    if (cx.changeCount) {
        // The second pass shows the values as the manager now holds them. It has its own context,
        // so the count returned is still that of this pass; it must count no changes itself, or
        // the recursion would not end.
        manager_.SetSettings(printerIndex, s);
        Exchange(1);
    }
    return cx.changeCount;
}

std::string CfgPrinter::StatusText(const std::array<std::int32_t, 7>& st)
{
    // BannerFull is 100 percent: 250 gives 50, 700 gives 140 and is cut to 100, a negative value
    // gives 0. The product is formed in 64 bits so that a large count cannot overflow.
    const long long banner = std::min<long long>(100, std::max<long long>(0, st[3]) * 100LL / BannerFull);
    char text[128];
    std::snprintf(text, sizeof text, "Lines printed %d, Banner %d%%, OF %d Z %d", st[4], static_cast<int>(banner),
                  st[5], st[6]);
    return text;
}

void CfgPrinter::SheetTick()
{
    // A hidden page skips the reload without losing it: `copy_` keeps its old count until the page
    // is visible again.
    if (!HasWindow() || !IsWindowVisible())
        return;
    if (manager_.CopySettingsIfChanged(printerIndex, copy_))
        Exchange(1);
    const std::string text = StatusText(manager_.GetPrinterStatus(printerIndex));
    // The text is set only when it differs, which spares the control a rewrite on each tick.
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
}

} // namespace vantu
