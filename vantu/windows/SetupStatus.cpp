/*
 * Builds the status display tab from a table of readouts and a row of custom field boxes, and
 * exchanges both with the custom block of the status store. The same table creates the check boxes
 * and maps them to flag bits, so layout and storage stay in step. The special field editor writes
 * to the same store through fields_, after which the page reloads.
 */
#include "vantu/windows/SetupStatus.h"

#include "platform/ui/DialogTemplate.h"
#include "core/windows/pages/PageExchange.h"

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using S = SetupStatus;

// The order here sets the place on the page, the second number the bit in Flags; bit 3 is not
// used. The definition must stand above the loops over it, since the header leaves the array's
// size open.
const S::Readout S::Readouts[] = {
    {1126, 0, "Pressure"}, {1101, 1, "Pitch Roll"}, {1100, 2, "Lat/Long"}, {1118, 4, "SB Gain"},
    {1102, 5, "Course / Speed"}, {1125, 6, "Mark #"}, {1111, 9, "Time"}, {1123, 8, "Cursor Depth"},
    {1124, 7, "Sample #"}, {1103, 10, "Overflow Check"}, {1297, 11, "Water Temp"}, {1127, 12, "Depth Estimate"},
    {1112, 13, "SB Ping"}, {1113, 14, "SSL Ping"}, {1114, 15, "SSH Ping"}, {1115, 16, "SB Signal"},
    {1116, 17, "SSL Signal"}, {1117, 18, "SSH Signal"}, {1298, 19, "Sound Velocity from SVS"},
    {1299, 20, "Pulse ID"}, {1300, 21, "Bottle Temp"}, {1105, 22, "System Status"},
    {1301, 23, "Total Depth (Pressure Depth + Altitude)"}, {1128, 24, "Reflection Coef"}, {1475, 25, "CTD Readings"},
};

namespace {

std::vector<ControlTemplate> StatusControls()
{
    std::vector<ControlTemplate> c;
    int i = 0;
    for (const S::Readout& r : S::Readouts) {
        // Thirteen boxes fill a column: entry 12 lands at x 6, y 150 and entry 13 at x 156, y 6. A
        // 27th entry would open a third column at x 306, on a page 310 wide.
        c.push_back(AutoCheckBox(r.id, r.label, 6 + (i / 13) * 150, 6 + (i % 13) * 12, 146, 10));
        ++i;
    }
    for (std::size_t n = 0; n < S::CustomIds.size(); ++n)
        c.push_back(AutoCheckBox(S::CustomIds[n], "Custom " + std::to_string(n), 6 + int(n / 4) * 150,
                                 170 + int(n % 4) * 12, 146, 10));
    c.push_back(Label("Number of Status Lines:", 6, 222, 90, 8));
    c.push_back(Edit(S::IdLines, 96, 220, 30, 12));
    c.push_back(Label("Status Font Size:", 136, 222, 70, 8));
    c.push_back(Edit(S::IdFontSize, 206, 220, 30, 12));
    c.push_back(PushButton(S::IdEditFields, "Edit Custom Fields", 6, 238, 90, 14));
    return c;
}

const DialogTemplate kStatusPage{0, "Status Bar", 310, 258, kPage, StatusControls()};

} // namespace

SetupStatus::SetupStatus(StatusSettingsStore& store, std::string presetFile)
    : SetupPage(kStatusPage), store_(store), fields_(store), presetFile_(std::move(presetFile))
{
    On(BN_CLICKED, IdEditFields, [this] { EditCustomFields(); });
    RouteSetupControls(false);
}

bool SetupStatus::OnInitDialog()
{
    const bool r = SetupPage::OnInitDialog();
    CaptionCustomFields();
    Exchange(1);
    return r;
}

void SetupStatus::CaptionCustomFields()
{
    if (!HasWindow())
        return;
    const StatusCustomBlock block = store_.GetCustomFields();
    for (std::size_t n = 0; n < CustomIds.size(); ++n) {
        const std::string& desc = block.Custom[n].Desc;
        SetDlgItemText(CustomIds[n], desc);
        // A hidden box still takes part in Exchange, so a field without a description keeps its
        // Enable setting.
        GetDlgItem(CustomIds[n]).ShowWindow(desc.empty() ? SW_HIDE : SW_SHOW);
    }
}

int SetupStatus::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    StatusCustomBlock s = store_.GetCustomFields();
    ExchangeContext cx{0, this};
    for (std::size_t n = 0; n < CustomIds.size(); ++n)
        PageExchangeCheckBool(cx, toControls, CustomIds[n], &s.Custom[n].Enable);
    PageExchangeInt(cx, toControls, IdLines, 0, 3, &s.StatusLines);
    PageExchangeInt(cx, toControls, IdFontSize, 5, 100, &s.FontSize);
    // Bits of Flags that have no readout in the table pass through unchanged.
    for (const Readout& r : Readouts)
        PageExchangeCheckBit(cx, toControls, r.id, &s.Flags, r.bit);
    RememberOwnerCount();
    if (cx.changeCount) {
        store_.SetCustomFields(s);
        Exchange(1);
    }
    return cx.changeCount;
}

void SetupStatus::EditCustomFields()
{
    SetupStatusEditSpecialDlg dialog(fields_, this, presetFile_);
    if (dialog.DoModal() == IDOK)
        CaptionCustomFields();
    // Runs after Cancel too, so the boxes match the store however the editor was closed. The
    // captions depend on the descriptions and are renewed on OK.
    Exchange(1);
}

} // namespace vantu
