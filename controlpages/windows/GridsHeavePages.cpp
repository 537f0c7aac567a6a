/*
 * Builds and runs the pages that edit the waterfalls' grid lines and units, and the page for heave
 * correction and absolute depth. GridsPage is driven by a static Layout whose rows name control
 * ids and data object fields, so one set of handlers serves three kinds of page. A handler calls
 * TakeMembers before it writes settings, and ShowMembers puts the page's members back into the
 * controls. RowState keeps what was last loaded or entered, and RefreshIfChanged compares it with
 * the data object to decide on a reload. The heave page reads channel 0 and writes channels 0 and
 * 1 alike.
 */
#include "controlpages/windows/GridsHeavePages.h"

#include "display/DisplayProcessingParameters.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Indexed by radio button position, giving the stored units code. Position and code agree for 0 to
// 2, but the fourth button, "Yards", stores 4, so an index must not be written to the units field
// directly.
constexpr int kUnitsCodes[4] = {0, 1, 2, 4};

DialogTemplate BuildGrids(const GridsPage::Layout& l)
{
    std::vector<ControlTemplate> c;
    const std::size_t n = l.rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        const GridsPage::Row& r = l.rows[i];
        // A single row is centred at 19; two rows sit at 9 and 31.
        const int y = n == 1 ? 19 : (i == 0 ? 9 : 31);
        if (r.label[0] != '\0')
            c.push_back(Label(r.label, 4, y + 2, 24, 8));
        auto set = [&](int x, int check, int label, int edit, int spin, const char* text) {
            c.push_back(AutoCheckBox(check, text, x, y + 1, 50, 10));
            c.push_back(Label("Interval", x + 52, y + 2, 28, 8));
            // Created without text, because the unit depends on the settings; SetLabels chooses it
            // and DoDataExchange passes it to the control.
            c.push_back(Label(label, "", x + 82, y + 2, 34, 8, Style::RightAlign));
            c.push_back(Edit(edit, x + 118, y, 28, 12, Style::RightAlign | Style::DigitsOnly));
            c.push_back(Spin(spin, x + 146, y, 10, 12));
        };
        set(30, r.hCheck, r.hLabel, r.hEdit, r.hSpin, "Horizontal");
        set(196, r.vCheck, r.vLabel, r.vEdit, r.vSpin, "Vertical");
        const char* names[4] = {"Meters", "Milliseconds", "Feet", "Yards"};
        const int widths[4] = {40, 56, 34, 38};
        int x = 372;
        // The widths plus gaps of 4 put the buttons at 372, 416, 476 and 514. The last one ends at
        // 552, which is also the right edge of the "Scale" box (366 + 186), so a wider button
        // needs a wider box. Only the first button carries Group, which keeps the radio groups of
        // two rows apart.
        for (int k = 0; k < 4; ++k) {
            c.push_back(RadioButton(r.radios[static_cast<std::size_t>(k)], names[k], x, y + 1, widths[k], 10,
                                    k == 0 ? std::uint32_t{Style::Group} : 0u));
            x += widths[k] + 4;
        }
    }
    // Put in front of all rows, so that the box does not fall inside the radio group that the last
    // row opens.
    c.insert(c.begin(), GroupBox("Scale", 366, 0, 186, 48));
    return DialogTemplate{l.templateId, "Grids", DisplaySetupPage::kWidth, DisplaySetupPage::kHeight, kPage, c};
}

}  // namespace

std::array<const char*, 2> GridUnitsLabels(int code, bool slantRange)
{
    switch (code) {
    case 1: return {"seconds:", slantRange ? "meters:" : "ms:"};
    case 2: return {"feet:", "feet:"};
    case 4: return {"yards:", "yards:"};
    // Code 0 and unlisted codes read as meters.
    default: break;
    }
    return {"meters:", "meters:"};
}

const GridsPage::Layout& GridsPage::LayoutOf(GridsKind kind)
{
    using D = CSubBottomData;
    // Row is filled by position: check, edit, spin and label ids of the horizontal set, then the
    // same of the vertical set, then radios and fields. The ids are plain ints, so the compiler
    // will not notice two of them swapped.
    static const Layout motif{
        208, 29,
        {Row{"High:", 257, 259, 260, 1225, 258, 261, 262, 1227, {263, 264, 266, 1163}, &D::horizontalGridOnHigh,
             &D::verticalGridOnHigh, &D::horizontalGridHigh, &D::verticalGridHigh, &D::UserUnitsHigh,
             &D::slantRangeHigh, true},
         Row{"Low:", 247, 251, 252, 1226, 248, 249, 250, 1228, {253, 254, 265, 255}, &D::horizontalGridOnLow,
             &D::verticalGridOnLow, &D::horizontalGridLow, &D::verticalGridLow, &D::UserUnitsLow, &D::slantRangeLow,
             true}}};
    static const Layout ss{135, 30,
                           {Row{"", 247, 251, 252, 1227, 248, 249, 250, 1228, {253, 254, 257, 255},
                                &D::horizontalGridOnLow, &D::verticalGridOnLow, &D::horizontalGridLow,
                                &D::verticalGridLow, &D::UserUnitsLow, &D::slantRangeLow, true}}};
    // This kind has no slant range field, and its last value, false, makes SetLabels return early,
    // so its unit labels stay empty.
    static const Layout sb{284, 31,
                           {Row{"", 247, 251, 252, 1227, 248, 249, 250, 1228, {253, 254, 257, 255},
                                &D::horizontalGridOnSB, &D::verticalGridOnSB, &D::horizontalGridSB,
                                &D::verticalGridSB, &D::UserUnitsSB, nullptr, false}}};
    return kind == GridsKind::Motif ? motif : kind == GridsKind::MotifSS ? ss : sb;
}

const DialogTemplate& GridsPage::TemplateOf(GridsKind kind)
{
    // The order must follow GridsKind, since the enum value is the index.
    static const std::array<DialogTemplate, 3> templates{BuildGrids(LayoutOf(GridsKind::Motif)),
                                                         BuildGrids(LayoutOf(GridsKind::MotifSS)),
                                                         BuildGrids(LayoutOf(GridsKind::MotifSB))};
    return templates[static_cast<std::size_t>(kind)];
}

// layout_ refers to a function-local static, so it outlives the page. It is declared before rows_
// in the class, which matters because rows_ takes its size from it.
GridsPage::GridsPage(GridsKind kind, CSubBottomData* data)
    : DisplaySetupPage(TemplateOf(kind), LayoutOf(kind).slot, data), layout_(LayoutOf(kind)),
      rows_(layout_.rows.size())
{
    // The lambdas copy the row index, so each control keeps its own row after the loop ends.
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const Row& r = layout_.rows[i];
        BindClick(r.hCheck, [this, i] { OnCheck(i, false); });
        BindClick(r.vCheck, [this, i] { OnCheck(i, true); });
        BindEdit(r.hEdit, [this, i] { OnTyped(i, false); });
        BindEdit(r.vEdit, [this, i] { OnTyped(i, true); });
        BindSpin(r.hSpin, [this, i](int d) { OnSpin(i, false, d); });
        BindSpin(r.vSpin, [this, i](int d) { OnSpin(i, true, d); });
        for (int k = 0; k < 4; ++k)
            BindClick(r.radios[static_cast<std::size_t>(k)], [this, i, k] { OnRadio(i, k); });
    }
    LoadFromSettings();
    ShowAgain();
}

GridsPage::~GridsPage()
{
    // Done here rather than left to the base destructor, while this class's members and overrides
    // still exist.
    if (HasWindow())
        DestroyWindow();
}

// Ties controls to RowState only. Moving values between RowState and the data object is left to
// LoadFromSettings and the handlers.
void GridsPage::DoDataExchange(DataExchange& dx)
{
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const Row& r = layout_.rows[i];
        RowState& s = rows_[i];
        dx.Check(r.hCheck, s.hOn);
        dx.Text(r.hEdit, s.hInterval);
        dx.Check(r.vCheck, s.vOn);
        dx.Text(r.vEdit, s.vInterval);
        // The exchanged value is a button position from the row's first radio, not a units code.
        dx.Radio(r.radios[0], s.radio);
        dx.Text(r.hLabel, s.hLabel);
        dx.Text(r.vLabel, s.vLabel);
    }
}

void GridsPage::SetLabels(std::size_t row, int code)
{
    const Row& r = layout_.rows[row];
    if (!r.fillsLabels)
        return;
    // Without a data object or a slant range field the labels are those for slant correction off.
    const bool slant = r.slantRange != nullptr && Data() != nullptr && Data()->*r.slantRange != 0;
    const auto labels = GridUnitsLabels(code, slant);
    rows_[row].hLabel = labels[0];
    rows_[row].vLabel = labels[1];
}

void GridsPage::LoadFromSettings()
{
    CSubBottomData* d = Data();
    if (d == nullptr)
        return;
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const Row& r = layout_.rows[i];
        RowState& s = rows_[i];
        // Holds the units code at first; the steps below turn it into a button position.
        s.radio = d->*r.units;
        s.hOn = d->*r.hOn;
        s.vOn = d->*r.vOn;
        s.hInterval = FormatWhole("%3i", d->*r.hInterval);
        s.vInterval = FormatWhole("%3i", d->*r.vInterval);
        // Time units are not kept while slant range correction is on: a stored code 1 is reset to
        // 0, in the data object as well as on the page, and the row then reads "meters:".
        if (r.slantRange != nullptr && d->*r.slantRange != 0 && s.radio == 1) {
            s.radio = 0;
            d->*r.units = 0;
        }
        // The labels need the code and the radio needs the position, so SetLabels gets 4 before
        // the member becomes 3.
        if (s.radio == 4) {
            SetLabels(i, 4);
            s.radio = 3;
        } else if (s.radio != 3) {
            SetLabels(i, s.radio);
        }
        // Kept so that RefreshIfChanged can notice the correction being switched elsewhere; 0
        // where the row has no such field.
        s.slantKept = r.slantRange != nullptr ? d->*r.slantRange : 0;
    }
    Loaded();
}

void GridsPage::RefreshIfChanged()
{
    CSubBottomData* d = Data();
    if (d != nullptr) {
        bool changed = false;
        for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
            const Row& r = layout_.rows[i];
            const RowState& s = rows_[i];
            const std::int32_t units = d->*r.units;
            changed = changed || s.hOn != d->*r.hOn || s.vOn != d->*r.vOn ||
                      (r.slantRange != nullptr && s.slantKept != d->*r.slantRange) ||
                      !(s.radio == units || s.radio == 3 || units == 4);
        }
        if (changed) {
            LoadFromSettings();
            // "Milliseconds" can be chosen only while slant range correction is off. slantKept was
            // just renewed by the reload, so this uses the current setting.
            for (std::size_t i = 0; i < layout_.rows.size(); ++i)
                if (layout_.rows[i].slantRange != nullptr)
                    GetDlgItem(layout_.rows[i].radios[1]).EnableWindow(rows_[i].slantKept == 0);
        }
    }
    ShowAgain();
}

// Needs a data object; its callers test for null first.
void GridsPage::Changed()
{
    Data()->TouchSettings();
    Data()->UpdateAllViews();
}

void GridsPage::OnCheck(std::size_t row, bool vertical)
{
    TakeMembers();
    ShowMembers();
    if (Data() == nullptr)
        return;
    const Row& r = layout_.rows[row];
    const int state = vertical ? rows_[row].vOn : rows_[row].hOn;
    // Any box state other than 1 is stored as 0.
    Data()->*(vertical ? r.vOn : r.hOn) = state == 1 ? 1 : 0;
    Changed();
}

void GridsPage::OnTyped(std::size_t row, bool vertical)
{
    TakeMembers();
    if (Data() != nullptr) {
        const Row& r = layout_.rows[row];
        std::string& text = vertical ? rows_[row].vInterval : rows_[row].hInterval;
        std::int32_t& interval = Data()->*(vertical ? r.vInterval : r.hInterval);
        // Text that gives no number leaves the interval alone, and the line after this block puts
        // the stored value back into the box. Numbers are limited to 1 to 500, so 700 becomes 500
        // and 0 becomes 1.
        if (const auto v = ReadWholeNumber(text)) {
            interval = ClampWhole(*v, 1, 500);
            Changed();
        }
        text = FormatWhole("%3i", interval);
    }
    ShowMembers();
}

void GridsPage::OnSpin(std::size_t row, bool vertical, int direction)
{
    TakeMembers();
    if (Data() != nullptr) {
        const Row& r = layout_.rows[row];
        std::int32_t& interval = Data()->*(vertical ? r.vInterval : r.hInterval);
        // The step starts from the stored interval, not from text in the box. A direction of 0
        // changes nothing and only rewrites the text.
        if (direction != 0) {
            interval = GridIntervalStep(interval, direction);
            Changed();
        }
        (vertical ? rows_[row].vInterval : rows_[row].hInterval) = FormatWhole("%3i", interval);
    }
    ShowMembers();
}

void GridsPage::OnRadio(std::size_t row, int index)
{
    TakeMembers();
    if (Data() != nullptr) {
        // For example, index 3 ("Yards") stores 4, and both labels become "yards:".
        const int code = kUnitsCodes[index];
        Data()->*layout_.rows[row].units = code;
        SetLabels(row, code);
        Data()->UpdateAllViews();
    }
    ShowMembers();
}

// ---- Heave ------------------------------------------------------------------

const DialogTemplate proppageHeave::Template{207, "Heave", DisplaySetupPage::kWidth, DisplaySetupPage::kHeight, kPage, {
    GroupBox(1003, "Heave Correction", 4, 0, 120, 48, Style::Hidden),
    RadioButton(1000, "Off", 10, 6, 60, 10, Style::Group),
    RadioButton(1001, "Heave Sensor", 10, 19, 70, 10),
    RadioButton(1002, "Swell Filter", 10, 32, 70, 10),
    Label("Swell Filter (% of last return):", 100, 21, 110, 8, Style::RightAlign),
    Edit(227, 212, 19, 26, 12, Style::RightAlign | Style::DigitsOnly),
    Spin(228, 238, 19, 10, 12),
    AutoCheckBox(1220, "Absolute Depth Display", 270, 9, 100, 10),
    AutoCheckBox(1219, "Absolute Depth Display", 270, 31, 100, 10),
}};

proppageHeave::proppageHeave(CSubBottomData* data) : DisplaySetupPage(Template, 28, data)
{
    // Button order and HeaveSource codes differ: the second button, "Heave Sensor", stores 2 and
    // the third, "Swell Filter", stores 1. LoadFromSettings does the reverse, so change both
    // together.
    BindClick(1000, [this] { OnSource(0); });
    BindClick(1001, [this] { OnSource(2); });
    BindClick(1002, [this] { OnSource(1); });
    BindEdit(227, [this] { OnSwellTyped(); });
    BindSpin(228, [this](int d) { OnSwellSpin(d); });
    BindClick(1220, [this] { OnAbsoluteDepth(true); });
    BindClick(1219, [this] { OnAbsoluteDepth(false); });
    LoadFromSettings();
    ShowAgain();
}

proppageHeave::~proppageHeave()
{
    if (HasWindow())
        DestroyWindow();
}

void proppageHeave::DoDataExchange(DataExchange& dx)
{
    dx.Radio(1000, m_source);
    dx.Text(227, m_swell);
    dx.Check(1220, m_upperDepth);
    dx.Check(1219, m_lowerDepth);
}

void proppageHeave::LoadFromSettings()
{
    // Channel 0 stands for both channels here, since the handlers of this page write the same
    // heave values to each.
    EditChannel(0, [&](DisplayProcessingParameters& p) {
        m_swell = FormatWhole("%3i", p.HeaveTimeConst);
        // Turns the code into a button position: 2 selects the second button, 1 the third, and
        // other codes "Off".
        m_source = p.HeaveSource == 2 ? 1 : p.HeaveSource == 1 ? 2 : 0;
    });
    if (Data() != nullptr) {
        m_upperDepth = Data()->absoluteDepthDisplaySBC1;
        m_lowerDepth = Data()->absoluteDepthDisplaySB;
    }
    Loaded();
}

void proppageHeave::RefreshIfChanged()
{
    // A difference in either depth flag reloads the whole page, the heave source and swell value
    // included.
    if (Data() != nullptr &&
        (m_upperDepth != Data()->absoluteDepthDisplaySBC1 || m_lowerDepth != Data()->absoluteDepthDisplaySB))
        LoadFromSettings();
    ShowAgain();
}

template <class Edit>
void proppageHeave::EditBoth(Edit&& edit)
{
    // The second edit runs inside the first, so the callback sees both channels held together,
    // always in the order 0, 1.
    EditChannel(0, [&](DisplayProcessingParameters& first) {
        EditChannel(1, [&](DisplayProcessingParameters& second) { edit(first, second); });
    });
}

void proppageHeave::OnSource(int source)
{
    TakeMembers();
    ShowMembers();
    // Uses the code passed by the click binding, not m_source, which holds a button position.
    for (int channel : {0, 1})
        EditChannel(channel, [&](DisplayProcessingParameters& p) {
            p.HeaveSource = source;
            Stored(p);
        });
}

void proppageHeave::OnSwellTyped()
{
    TakeMembers();
    EditBoth([&](DisplayProcessingParameters& a, DisplayProcessingParameters& b) {
        // Unreadable text changes neither channel, and the box returns to channel 0's value. A
        // typed 150 is stored as 99 in both.
        if (const auto v = ReadWholeNumber(m_swell)) {
            a.HeaveTimeConst = b.HeaveTimeConst = ClampWhole(*v, 0, 99);
            Stored(a);
            Stored(b);
        }
        m_swell = FormatWhole("%3i", a.HeaveTimeConst);
    });
    ShowMembers();
}

void proppageHeave::OnSwellSpin(int direction)
{
    TakeMembers();
    EditBoth([&](DisplayProcessingParameters& a, DisplayProcessingParameters& b) {
        if (direction != 0) {
            // The sum is formed in long long so that it cannot overflow before the limit applies;
            // 98 with a step of 3 gives 99. Channel 1 receives the result from channel 0's value,
            // which brings the two together if they differed.
            a.HeaveTimeConst = b.HeaveTimeConst = ClampWhole(static_cast<long long>(a.HeaveTimeConst) + direction, 0, 99);
            Stored(a);
            Stored(b);
        }
        m_swell = FormatWhole("%3i", a.HeaveTimeConst);
    });
    ShowMembers();
}

void proppageHeave::OnAbsoluteDepth(bool upper)
{
    TakeMembers();
    if (Data() != nullptr) {
        // The box with id 1220 writes the SBC1 flag and the one with id 1219 the SB flag; the
        // other flag is left as it is.
        if (upper)
            Data()->absoluteDepthDisplaySBC1 = m_upperDepth;
        else
            Data()->absoluteDepthDisplaySB = m_lowerDepth;
    }
    ShowMembers();
}

}  // namespace nerivade
