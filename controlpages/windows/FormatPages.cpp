/*
 * Builds and runs the display format pages, where zoom, video delay and lines are edited for each
 * display, with palette lists alongside. One layout table per kind drives the dialog template, the
 * handler bindings, the data exchange and the refresh, which loop over the same rows and sides. An
 * edit goes from the control to a member, then to the field in the shared CSubBottomData, and
 * AfterChange copies it to a linked side and updates the views. Shadow copies of the fields let
 * RefreshIfChanged notice values that have moved since the last load.
 */
#include "controlpages/windows/FormatPages.h"

#include <algorithm>
#include <cstring>

#include "controlpages/PanelNumbers.h"
#include "platform/clock/Clock.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Each side is laid out left to right by a running x, so the widths in the layout decide where the
// controls fall. With x 28 and a zoom width of 38 the zoom edit lands at 66, its spin at 98, and
// the delay label starts at 112.
DialogTemplate BuildFormat(const FormatPage::Layout& l)
{
    std::vector<ControlTemplate> c;
    for (const FormatPage::Row& r : l.rows) {
        if (r.label[0] != '\0')
            c.push_back(Label(r.label, 4, r.sides.front().y + 2, 22, 8));
        for (const FormatPage::Side& s : r.sides) {
            int x = s.x;
            auto field = [&](const char* label, int width, int edit, int spin, int editWidth) {
                c.push_back(Label(label, x, s.y + 2, width - 2, 8, Style::RightAlign));
                x += width;
                c.push_back(Edit(edit, x, s.y, editWidth, 12, Style::RightAlign));
                c.push_back(Spin(spin, x + editWidth, s.y, 10, 12));
                x += editWidth + 14;
            };
            field(l.zoomLabel, l.zoomWidth, s.zoomEdit, s.zoomSpin, 32);
            field(l.delayLabel, l.delayWidth, s.delayEdit, s.delaySpin, 28);
            field(l.linesLabel, l.linesWidth, s.linesEdit, s.linesSpin, 16);
        }
        if (r.linked != nullptr) {
            const FormatPage::Side& last = r.sides.back();
            // A lone row with two sides, as in the SS layout, has its link box under the fields at
            // 4, 33; otherwise the box goes to the right at x 522.
            const bool below = r.sides.size() == 2 && l.rows.size() == 1;
            // The width allows 4 units a character plus 14: "Link " has 5 characters and gets 34.
            const int width = static_cast<int>(std::strlen(l.linkLabel)) * 4 + 14;
            c.push_back(AutoCheckBox(r.linkId, l.linkLabel, below ? 4 : 522, below ? 33 : last.y + 1, width, 10));
        }
    }
    if (!l.palettes.empty()) {
        const bool group = l.templateId == 213;
        const FormatPage::PaletteList& first = l.palettes.front();
        if (group)
            c.push_back(GroupBox("Palette", first.x - 6, 0, 104, 48));
        else
            c.push_back(Label("Palette:", first.x - 40, first.y + 2, 36, 8, Style::RightAlign));
        for (const FormatPage::PaletteList& p : l.palettes)
            c.push_back(DropList(p.id, p.x, p.y, 94, 80));
    }
    return DialogTemplate{l.templateId, "Display", DisplaySetupPage::kWidth, DisplaySetupPage::kHeight, kPage, c};
}

// A code with no percentage gives back the text passed in, so the box goes on showing what it
// showed before.
std::string ShownZoom(std::int32_t code, const std::string& text)
{
    const auto percent = ZoomPercentOf(code);
    return percent ? FormatNumber("%7.2f", *percent) : text;
}

}  // namespace

// The layouts are static because a reference to one is returned; they are built on the first call.
const FormatPage::Layout& FormatPage::LayoutOf(FormatKind kind)
{
    using D = CSubBottomData;
    const Side lowPort{D::LowPort, 28, 31, 220, 221, 225, 226, 248, 249};
    const Side lowStbd{D::LowStarboard, 276, 31, 222, 223, 227, 228, 244, 245};
    static const Layout format{
        213, 24, "Zoom (%):", "Video Delay:", "Lines / Ping", "Link ", 38, 48, 46,
        {Row{"High:",
             {Side{D::HighPort, 28, 9, 238, 239, 234, 235, 242, 243},
              Side{D::HighStarboard, 276, 9, 240, 241, 236, 237, 246, 247}},
             &D::linkedHigh, 1052, &D::slantRangeHigh, &D::speedCorrectHigh},
         Row{"Low:", {lowPort, lowStbd}, &D::linkedLow, 1051, &D::slantRangeLow, &D::speedCorrectLow}},
        {PaletteList{1029, &D::paletteHigh, 2, 568, 12}, PaletteList{1030, &D::paletteLow, 1, 568, 30}}};
    // The SS page reuses the low pair with its control numbers and displays, moved to one row at y
    // 9 with the starboard side at x 302.
    Side ssPort = lowPort, ssStbd = lowStbd;
    ssPort.x = 4;
    ssPort.y = ssStbd.y = 9;
    ssStbd.x = 302;
    static const Layout ss{134, 25, "Zoom (%):", "Video Delay (samples):", "Lines/Return", "Link Port and Starboard",
                           38, 90, 50,
                           {Row{"", {ssPort, ssStbd}, &D::linkedLow, 1051, &D::slantRangeLow, &D::speedCorrectLow}},
                           {PaletteList{1030, &D::paletteLow, 1, 344, 31}}};
    static const Layout sb{283, 26, "Zoom (%):", "Video Delay (samples):", "Lines/Return", "", 38, 90, 50,
                           {Row{"", {Side{D::SB, 4, 19, 220, 221, 225, 226, 248, 249}}, nullptr, 0, nullptr, nullptr}},
                           {PaletteList{1030, &D::paletteSB, 0, 344, 19}}};
    static const Layout sbpp{
        429, 27, "Zoom (%):", "Video Delay (samples):", "Lines/Return", "", 38, 90, 50,
        {Row{"", {Side{D::SBC1, 4, 9, 1663, 1664, 1665, 1666, 250, 251}}, nullptr, 0, nullptr, nullptr},
         Row{"", {Side{D::SB, 4, 31, 220, 221, 225, 226, 248, 249}}, nullptr, 0, nullptr, nullptr}},
        {PaletteList{1031, &D::paletteSBC1, 3, 344, 9}, PaletteList{1030, &D::paletteSB, 0, 344, 31}}};
    switch (kind) {
    case FormatKind::FormatSS: return ss;
    case FormatKind::FormatSB: return sb;
    case FormatKind::FormatSBPP: return sbpp;
    default: break;
    }
    return format;
}

const DialogTemplate& FormatPage::TemplateOf(FormatKind kind)
{
    // Indexed by the numeric value of the kind, so the entries must stay in the order of the
    // enumerators.
    static const std::array<DialogTemplate, 4> templates{
        BuildFormat(LayoutOf(FormatKind::Format)), BuildFormat(LayoutOf(FormatKind::FormatSS)),
        BuildFormat(LayoutOf(FormatKind::FormatSB)), BuildFormat(LayoutOf(FormatKind::FormatSBPP))};
    return templates[static_cast<std::size_t>(kind)];
}

// rows_ is sized from layout_, so layout_ has to be declared before rows_ in the class. The state
// vectors get their full size before LoadFromSettings runs, as it indexes them without checks.
FormatPage::FormatPage(FormatKind kind, CSubBottomData* data, std::string paletteFolder)
    : DisplaySetupPage(TemplateOf(kind), LayoutOf(kind).slot, data), layout_(LayoutOf(kind)),
      rows_(layout_.rows.size()), paletteFolder_(std::move(paletteFolder))
{
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const Row& r = layout_.rows[i];
        rows_[i].texts.resize(r.sides.size());
        rows_[i].shadows.resize(r.sides.size());
        for (std::size_t k = 0; k < r.sides.size(); ++k) {
            const Side& s = r.sides[k];
            const std::array<std::array<int, 2>, 3> ids{
                {{s.zoomEdit, s.zoomSpin}, {s.delayEdit, s.delaySpin}, {s.linesEdit, s.linesSpin}}};
            for (int v = 0; v < 3; ++v) {
                // The id pairs follow the order zoom, delay, lines, and the cast needs the Value
                // enumerators numbered 0, 1, 2 in that order.
                const auto value = static_cast<Value>(v);
                BindEdit(ids[static_cast<std::size_t>(v)][0], [this, i, k, value] { OnTyped(i, k, value); });
                BindSpin(ids[static_cast<std::size_t>(v)][1], [this, i, k, value](int d) { OnSpin(i, k, value, d); });
            }
        }
        if (r.linked != nullptr)
            BindClick(r.linkId, [this, i] { OnLink(i); });
    }
    for (const PaletteList& p : layout_.palettes)
        BindCombo(p.id, [this, &p] { OnPalette(p); });
    LoadFromSettings();
    ShowAgain();
}

FormatPage::~FormatPage()
{
    // Done here, while rows_ still exists, since the bound handlers and the data exchange reach
    // into it.
    if (HasWindow())
        DestroyWindow();
}

// Gives a writable reference straight into the shared data, so an assignment through it takes
// effect at once. Data() must not be null; the callers test it first.
std::int32_t& FormatPage::ValueOf(Value value, int display) const
{
    const auto d = static_cast<std::size_t>(display);
    switch (value) {
    case Zoom: return Data()->zoom[d];
    case Delay: return Data()->videoDelay[d];
    default: break;
    }
    return Data()->lines[d];
}

void FormatPage::DoDataExchange(DataExchange& dx)
{
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const Row& r = layout_.rows[i];
        RowState& s = rows_[i];
        for (std::size_t k = 0; k < r.sides.size(); ++k) {
            dx.Text(r.sides[k].zoomEdit, s.texts[k][Zoom]);
            dx.Text(r.sides[k].delayEdit, s.texts[k][Delay]);
            dx.Text(r.sides[k].linesEdit, s.texts[k][Lines]);
        }
        if (r.linked != nullptr)
            dx.Check(r.linkId, s.link);
    }
}

// Copies the fields into the shadows and formats from those, so the texts and the values compared
// later come from the same reading. Without data the members keep what they had.
void FormatPage::LoadFromSettings()
{
    if (Data() == nullptr)
        return;
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const Row& r = layout_.rows[i];
        RowState& s = rows_[i];
        for (std::size_t k = 0; k < r.sides.size(); ++k) {
            const int display = r.sides[k].display;
            for (int v = 0; v < 3; ++v)
                s.shadows[k][static_cast<std::size_t>(v)] = ValueOf(static_cast<Value>(v), display);
            s.texts[k][Zoom] = ShownZoom(s.shadows[k][Zoom], s.texts[k][Zoom]);
            s.texts[k][Delay] = FormatWhole("%5i", s.shadows[k][Delay]);
            s.texts[k][Lines] = FormatWhole("%2i", s.shadows[k][Lines]);
        }
        if (r.linked != nullptr)
            s.link = Data()->*r.linked;
    }
    Loaded();
}

void FormatPage::EnableRow(const Row& row, bool zoomAndDelay, bool enable)
{
    if (!HasWindow())
        return;
    for (const Side& s : row.sides) {
        // Lines has only two controls, so the list is padded with 0, which the loop skips.
        const std::array<int, 4> ids = zoomAndDelay ? std::array<int, 4>{s.zoomEdit, s.zoomSpin, s.delayEdit, s.delaySpin}
                                                    : std::array<int, 4>{s.linesEdit, s.linesSpin, 0, 0};
        for (int id : ids)
            if (id != 0)
                GetDlgItem(id).EnableWindow(enable);
    }
}

void FormatPage::RefreshIfChanged()
{
    CSubBottomData* d = Data();
    if (d != nullptr) {
        bool changed = false;
        for (std::size_t i = 0; i < layout_.rows.size() && !changed; ++i)
            for (std::size_t k = 0; k < layout_.rows[i].sides.size(); ++k)
                for (int v = 0; v < 3; ++v)
                    changed = changed || rows_[i].shadows[k][static_cast<std::size_t>(v)] !=
                                             ValueOf(static_cast<Value>(v), layout_.rows[i].sides[k].display);
        if (changed)
            LoadFromSettings();
        for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
            const Row& r = layout_.rows[i];
            RowState& s = rows_[i];
            // A nonzero slant range flag disables zoom and delay for the row, and a nonzero speed
            // correction flag, below, disables lines. Both act only when the flag differs from the
            // kept one.
            if (r.slantRange != nullptr && s.slantKept != d->*r.slantRange) {
                s.slantKept = d->*r.slantRange;
                EnableRow(r, true, s.slantKept == 0);
                MarkShowAgain();
            }
            if (r.speedCorrect != nullptr && s.speedKept != d->*r.speedCorrect) {
                s.speedKept = d->*r.speedCorrect;
                EnableRow(r, false, s.speedKept == 0);
                MarkShowAgain();
            }
        }
    }
    ShowAgain();
}

void FormatPage::AfterChange(std::size_t row, std::size_t side, Value value)
{
    const Row& r = layout_.rows[row];
    // Linking copies just the value that was edited, and 1 - side is the other of the two.
    // Changing the delay from 200 to 500 on side 0 stores 500 on both; the partner's box follows
    // at the next refresh, when its shadow no longer matches.
    if (r.linked != nullptr && Data()->*r.linked != 0 && r.sides.size() == 2) {
        const int display = r.sides[side].display;
        ValueOf(value, r.sides[1 - side].display) = ValueOf(value, display);
    }
    Data()->TouchSettings();
    Data()->UpdateAllViews();
}

void FormatPage::OnTyped(std::size_t row, std::size_t side, Value value)
{
    TakeMembers();
    if (Data() != nullptr) {
        std::string& text = rows_[row].texts[side][static_cast<std::size_t>(value)];
        std::int32_t& field = ValueOf(value, layout_.rows[row].sides[side].display);
        if (value == Zoom) {
            // Text that is not a number leaves the code alone. The box is then rewritten from the
            // stored code, so the percentage shown may differ from the one typed.
            if (const auto percent = ReadTypedNumber(text))
                field = DisplayLineRateFromPercent(*percent);
            Data()->ChangeTime = platform::clock::TickCount();
            text = ShownZoom(field, text);
        } else if (const auto v = ReadWholeNumber(text)) {
            field = value == Delay ? ClampWhole(*v, 0, 40000) : ClampWhole(*v, 1, 8);
        }
        if (value != Zoom)
            text = FormatWhole("%3i", field);
        AfterChange(row, side, value);
    }
    ShowMembers();
}

void FormatPage::OnSpin(std::size_t row, std::size_t side, Value value, int direction)
{
    TakeMembers();
    if (Data() != nullptr) {
        std::string& text = rows_[row].texts[side][static_cast<std::size_t>(value)];
        std::int32_t& field = ValueOf(value, layout_.rows[row].sides[side].display);
        switch (value) {
        case Zoom:
            if (direction != 0) {
                field = ZoomLadderStep(field, direction);
                Data()->ChangeTime = platform::clock::TickCount();
            }
            text = ShownZoom(field, text);
            break;
        case Delay:
            // Widened before adding so that the sum cannot overflow 32 bits. At 40000 a step up
            // stays at 40000, and at 0 a step down stays at 0.
            field = ClampWhole(static_cast<long long>(field) + direction, 0, 40000);
            text = FormatWhole("%3i", field);
            break;
        default:
            field = ClampWhole(static_cast<long long>(field) + direction, 1, 8);
            text = FormatWhole("%2i", field);
            break;
        }
        AfterChange(row, side, value);
    }
    ShowMembers();
}

void FormatPage::OnLink(std::size_t row)
{
    TakeMembers();
    // Only the flag changes here. The two sides keep their own values until one is edited, and
    // AfterChange then copies that value across.
    if (Data() != nullptr)
        Data()->*layout_.rows[row].linked = rows_[row].link == 1 ? 1 : 0;
    ShowMembers();
}

bool FormatPage::OnSetActive()
{
    // Filling needs real combo boxes, so it waits for the first activation that finds a window.
    // palettesFilled_ is set even when the folder yields no names, so the folder is not read
    // again.
    if (!palettesFilled_ && HasWindow()) {
        std::vector<std::string> names = PaletteFileNames(paletteFolder_);
        if (!names.empty()) {
            paletteNames_ = std::move(names);
            for (const PaletteList& p : layout_.palettes) {
                ComboBoxCtrl list = GetComboBox(p.id);
                list.ResetContent();
                for (const std::string& name : paletteNames_)
                    list.AddString(name);
                // The stored palette is matched by exact name; if it is not among the files, -1
                // leaves the list with nothing selected.
                const auto found = Data() != nullptr
                                       ? std::find(paletteNames_.begin(), paletteNames_.end(), Data()->*p.palette)
                                       : paletteNames_.end();
                list.SetCurSel(found == paletteNames_.end() ? -1
                                                            : static_cast<int>(found - paletteNames_.begin()));
            }
        }
        palettesFilled_ = true;
    }
    return DisplaySetupPage::OnSetActive();
}

void FormatPage::OnPalette(const PaletteList& list)
{
    TakeMembers();
    if (Data() != nullptr && HasWindow()) {
        // Every listed palette can be chosen.
        const int index = GetComboBox(list.id).GetCurSel();
        // The combo index is used directly on paletteNames_, so both must keep the same order. The
        // lower bound covers an empty selection, which gives -1.
        if (index >= 0 && static_cast<std::size_t>(index) < paletteNames_.size())
            Data()->SetPalette(list.display, paletteNames_[static_cast<std::size_t>(index)]);
    }
    ShowMembers();
}

}  // namespace nerivade
