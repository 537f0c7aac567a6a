/*
 * Edits processing and display settings on one page, through numbered fields and a tree of check
 * boxes and colours. Exchange is the centre: it works on copies of both settings, stores those
 * that changed and reloads the controls. Tree notifications only mark a store as pending; Refresh
 * carries it out and then compares change counts to decide on a reload. The tree's shape depends
 * on the band count, so Exchange rebuilds it when that count differs from the one it was built
 * for.
 */
#include "vantu/extensions/windows/SedClassCfg.h"

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogTemplate.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/windows/SedClassCompGen.h"
#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PageExchange.h"

#include <algorithm>
#include <cstdio>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using C = SedClassCfg;
using Display = SedClassDisplaySettings;

namespace {

constexpr int kLabelWidth = 176, kEdit = 184, kEditWidth = 44, kRow = 14;
constexpr int Row(int r) { return 6 + r * kRow; }

// The numbered edits, row by row down the left: label, control.
struct EditRow {
    const char* label;
    int id;
};
constexpr EditRow kEditRows[] = {
    {"Channel To Process:", C::IdChannel},
    {"Number of Bands:", C::IdBands},
    {"Starting Frequency Hz:", C::IdFreq0},
    {"Ending Frequency Hz:", C::IdFreqn},
    {"Bandwidth Per Band Hz", C::IdBandWidth},
    {"Insert Impulse at Sample Offset or -1 to Disable:", C::IdImpulseOffset},
    {"Extra Gain in DB:", C::IdExtraGain},
    {"Calibration Constant in DB:", C::IdCalibration},
    {"Pressure Time Constant  in Pings:", C::IdPressureTime},
    {"Swell FilterTime Constant in Pings:", C::IdSwellTime},
    {"Layer Search Range In Samples:", C::IdSearchRange},
    {"Dispersion Search Range Samples:", C::IdDispersionRange},
    {"Sediment Sound Speed:", C::IdSoundSpeed},
};
// The rows below the table follow from its length. With 13 entries the window edits sit at y 188
// and the last edit ends at 248 of the page's 262, so one more entry would bring it to the very
// bottom edge.
constexpr int kWindowRow = std::size(kEditRows);

std::vector<ControlTemplate> Controls()
{
    std::vector<ControlTemplate> c;
    int r = 0;
    for (const EditRow& row : kEditRows) {
        c.push_back(Label(row.label, 6, Row(r) + 2, kLabelWidth, 8));
        c.push_back(Edit(row.id, kEdit, Row(r), kEditWidth, 12));
        ++r;
    }
    c.push_back(Label("Window in Meters:", 6, Row(kWindowRow) + 2, kLabelWidth, 8));
    c.push_back(Edit(C::IdWindow0, kEdit, Row(kWindowRow), 20, 12));
    c.push_back(Edit(C::IdWindow1, kEdit + 24, Row(kWindowRow), 20, 12));
    c.push_back(Label("Oversampling Factor (2 ** N):", 6, Row(kWindowRow + 1) + 2, kLabelWidth, 8));
    c.push_back(DropList(C::IdOversampling, kEdit, Row(kWindowRow + 1), kEditWidth, 100));
    const int y = Row(kWindowRow + 2) + 4;
    c.push_back(Label("Compensation Filter File:", 6, y + 2, 90, 8));
    c.push_back(Edit(C::IdPreFilter, 98, y, 230, 12, Style::AutoHScroll));
    c.push_back(PushButton(C::IdCreateFile, "Create File", 334, y - 1, 50, 14));
    c.push_back(Label("Matlab File:", 6, y + 18, 90, 8));
    c.push_back(Edit(C::IdMatlabFile, 98, y + 16, 230, 12, Style::AutoHScroll));
    c.push_back(Tree(C::IdTree, 236, 6, 148, Row(kWindowRow + 1) - 10,
                     Style::CheckBoxes | Style::ShowSelAlways | Style::VScroll));
    c.push_back(PushButton(C::IdChangeColor, "Change Color ...", 236, Row(kWindowRow + 1) - 1, 70, 14));
    return c;
}

// The stored value is the factor itself, not the exponent N of the label: choosing 8 X stores 8,
// which is 2 to the power 3.
const PageChoice kOversampling[] = {{1, "None"}, {2, " 2 X"}, {4, " 4 X"}, {8, " 8 X"}, {16, "16 X"}, {32, "32 X"},
                                    {0, nullptr}};

struct TopItem {
    int data;
    const char* label;
};
constexpr TopItem kTopItems[] = {
    {C::LayerItems, "Show Layers in Editor"},
    {C::SeabedPlot, "Plot Seabed Layer (0)"},
    {C::LayerPlot, "Plot Sub Layer (1)"},
    {C::BlendedEnables, "Blended Waterfall Band Enables"},
    {C::SeparateEnables, "Separate Waterfall Band Enables"},
};

// The flag word a top item shows.
std::int32_t* FlagWord(Display& d, std::intptr_t data)
{
    switch (data) {
    case C::LayerItems: return &d.LayerShow;
    case C::SeabedPlot: return &d.PlotShow[0];
    case C::LayerPlot: return &d.PlotShow[1];
    case C::BlendedEnables: return &d.BlendedWaterfallEnable;
    case C::SeparateEnables: return &d.SeparateWaterfallEnable;
    default: return nullptr;
    }
}

} // namespace

const DialogTemplate SedClassCfg::Template{177, "Sed Class", 390, 262, kPage, Controls()};

SedClassCfg::SedClassCfg(SedClassIF& extension) : PropertyPage(Template), extension_(extension)
{
    On(CBN_SELCHANGE, IdOversampling, [this] { Exchange(0); });
    // The tree sends its click and key notifications before it toggles a box, so reading the
    // checks here would give the old state. The flag leaves the reading to the next refresh.
    On(NM_CLICK, IdTree, [this] { storePending_ = 1; });
    On(TVN_KEYDOWN, IdTree, [this] { storePending_ = 1; });
    On(TVN_ITEMCHANGED, IdTree, [this] { storePending_ = 1; });
    On(BN_CLICKED, IdChangeColor, [this] { OnChangeColor(); });
    On(BN_CLICKED, IdCreateFile, [this] { OnCreateFile(); });
    RouteStoringControls(*this, [this] { Exchange(0); });
}

SedClassCfg::~SedClassCfg()
{
    if (HasWindow())
        DestroyWindow();
}

bool SedClassCfg::OnInitDialog()
{
    const bool result = PropertyPage::OnInitDialog();
    BuildTree();
    // Filled at once, so that nothing the operator does before the first
    // refresh reads empty edits back into the settings.
    Exchange(1);
    return result;
}

// Below 32 the low two bits pick a layer colour. From 32 on, the quotient picks the plot row and
// the remainder the column, with column 0 for the full band: 66 gives row 1, column 2, the item
// labelled Band 1. The result points into d and is null for items without a colour.
std::int32_t* SedClassCfg::ItemColor(Display& d, std::intptr_t data)
{
    if (data < 0 || data >= BandItemsFirst)
        return nullptr;
    if (data < 32)
        return (data & 3) < 2 ? ((data & 3) == 0 ? &d.LayerColor0 : &d.LayerColor1) : nullptr;
    const std::size_t band = std::size_t(data % 32);
    if (band >= std::size_t(Display::BandColumns))
        return nullptr;
    return &d.LayerBandColor[std::size_t(data / 32 - 1)][band];
}

std::string SedClassCfg::ColorItemText(const Display& display, std::intptr_t data)
{
    // A copy, since ItemColor hands out a pointer for writing. The number printed is a COLORREF in
    // hex, whose low byte is red, so pure red reads ff.
    Display d = display;
    const std::int32_t* colour = ItemColor(d, data);
    const unsigned c = static_cast<unsigned>(colour ? *colour : Display::NoColor);
    char text[64];
    if (data < 32)
        std::snprintf(text, sizeof text, "Layer %d Color %x", int(data & 3), c);
    else if (data % 32 == 0)
        std::snprintf(text, sizeof text, "Full Band Color %x", c);
    else
        std::snprintf(text, sizeof text, "Band %d Color %x", int(data % 32 - 1), c);
    return text;
}

void SedClassCfg::BuildTree()
{
    if (!HasWindow())
        return;
    TreeCtrl tree = GetTree(IdTree);
    tree.DeleteAllItems();
    const SedClassProcessingSettings p = extension_.GetProcessingSettings();
    const Display d = extension_.GetDisplaySettings();
    const int bands = std::clamp(p.Bands, 0, SedClassProcessingSettings::MaxBands);
    for (const TopItem& top : kTopItems) {
        const TreeItem item = tree.InsertItem(top.label);
        tree.SetItemData(item, top.data);
        // Child 0 is the full band and child j is band j - 1, so 3 bands make 4 children; under
        // the seabed plot they carry 32 to 35, under the layer plot 64 to 67. The layer item gets
        // two children at most.
        for (int j = 0; j <= bands; ++j) {
            std::intptr_t data = 0;
            std::string text;
            if (top.data == LayerItems) {
                if (j > 1)
                    break;
                data = j;
                text = ColorItemText(d, data);
            } else if (top.data == SeabedPlot || top.data == LayerPlot) {
                data = 32 * (top.data == SeabedPlot ? 1 : 2) + j;
                text = ColorItemText(d, data);
            } else {
                data = (top.data == BlendedEnables ? BandItemsFirst : BandItemsFirst + 32) + j;
                text = j == 0 ? "Full Band" : "Band " + std::to_string(j - 1);
            }
            tree.SetItemData(tree.InsertItem(text, item), data);
        }
        tree.Expand(item);
    }
    // The unclamped count is kept because Exchange compares it with the raw setting; a clamped one
    // would go on differing for an out-of-range count and rebuild the tree in every exchange.
    treeBands_ = p.Bands;
}

// Bit 0 of a flag word belongs to the top item and bit c + 1 to its child c, so the order of the
// children is part of the stored format. Under a band item, a word of 11 (bits 0, 1 and 3) checks
// the item itself, the full band and Band 1, but not Band 0.
int SedClassCfg::ExchangeTree(int toTree, Display& display)
{
    if (!HasWindow())
        return 0;
    TreeCtrl tree = GetTree(IdTree);
    int changes = 0;
    for (TreeItem top = tree.GetRootItem(); top; top = tree.GetNextSiblingItem(top)) {
        std::int32_t* word = FlagWord(display, tree.GetItemData(top));
        if (!word)
            continue;
        const std::uint32_t bits = static_cast<std::uint32_t>(*word);
        std::uint32_t shown = tree.GetCheck(top) ? 1u : 0u;
        if (toTree == 1)
            tree.SetCheck(top, bits & 1u);
        int c = 0;
        for (TreeItem child = tree.GetChildItem(top); child && c < MaxChildBits;
             child = tree.GetNextSiblingItem(child), ++c) {
            const std::uint32_t bit = 1u << (c + 1);
            if (toTree == 1) {
                tree.SetCheck(child, (bits & bit) != 0);
                const std::intptr_t data = tree.GetItemData(child);
                if (data >= 0 && data < BandItemsFirst) {
                    const std::string text = ColorItemText(display, data);
                    if (tree.GetItemText(child) != text)
                        tree.SetItemText(child, text);
                }
            } else if (tree.GetCheck(child)) {
                shown |= bit;
            }
        }
        if (toTree == 0 && shown != bits) {
            // The top item and the full band of the separate waterfall can't be turned off.
            // Clearing the full band in a word of 3 gives 1, which becomes 3 again; it still
            // counts as a change, so the reload in Exchange puts the check back.
            if (word == &display.SeparateWaterfallEnable)
                shown |= 3u;
            *word = static_cast<std::int32_t>(shown);
            ++changes;
        }
    }
    return toTree == 1 ? 0 : changes;
}

int SedClassCfg::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    shownProcessing_ = extension_.GetProcessingChangeCount();
    bool displayMoved = false;
    if (extension_.GetDisplayChangeCount() != shownDisplay_) {
        shownDisplay_ = extension_.GetDisplayChangeCount();
        displayMoved = true;
    }
    SedClassProcessingSettings p = extension_.GetProcessingSettings();
    Display d = extension_.GetDisplaySettings();
    // Two contexts keep the changes apart, so that a display edit doesn't also store the
    // processing settings. The fields are mixed on the page: both search ranges, the Matlab file
    // and the sound speed count as display.
    ExchangeContext cp{0, this}, cd{0, this};
    PageExchangeString(cp, toControls, IdPreFilter, p.PreFilter,
                       int(SedClassProcessingSettings::PreFilterChars) + 2);
    PageExchangeInt(cp, toControls, IdChannel, 0, 16, &p.Channel);
    PageExchangeInt(cp, toControls, IdBands, 0, SedClassProcessingSettings::MaxBands, &p.Bands);
    PageExchangeInt(cp, toControls, IdFreq0, 0, 1000000, &p.Freq0);
    PageExchangeInt(cp, toControls, IdFreqn, 0, 1000000, &p.Freqn);
    PageExchangeInt(cp, toControls, IdBandWidth, 0, 1000000, &p.BandWidth);
    PageExchangeInt(cp, toControls, IdImpulseOffset, -1, 100000, &p.ImpulseTestOffset);
    PageExchangeInt(cd, toControls, IdSearchRange, 0, 1000, &d.SearchRange);
    PageExchangeInt(cp, toControls, IdExtraGain, -500, 500, &p.ExtraGainDB);
    PageExchangeInt(cp, toControls, IdCalibration, -500, 500, &p.CalibrationCoefDB);
    PageExchangeInt(cp, toControls, IdPressureTime, 0, 1000, &p.PressureTimeConstant);
    PageExchangeInt(cp, toControls, IdSwellTime, 0, 1000, &p.SwellTimeConstant);
    PageExchangeInt(cd, toControls, IdDispersionRange, 0, 1000, &d.DispersionSearchRange);
    PageExchangeInt(cp, toControls, IdWindow0, 0, 100000, &p.ProcessedDataWindow0);
    PageExchangeInt(cp, toControls, IdWindow1, 0, 100000, &p.ProcessedDataWindow1);
    PageExchangeString(cd, toControls, IdMatlabFile, d.MatlabFile, int(Display::MatlabFileChars) + 2);
    PageExchangeInt(cd, toControls, IdSoundSpeed, 1, 10000, &d.SedimentSoundSpeed);
    PageExchangeValueBasic(cp, toControls, IdOversampling, kOversampling, &p.InterpolationFactor);

    if (const int n = ExchangeTree(toControls, d)) {
        cd.changeCount += n;
        displayMoved = true;
    }
    // The reload shows what the extension holds after the store. It runs with 1, a direction that
    // must count no changes, or the recursion wouldn't end.
    if (cp.changeCount) {
        extension_.SetProcessingSettings(p);
        if (cd.changeCount)
            extension_.SetDisplaySettings(d);
        Exchange(1);
    } else if (cd.changeCount) {
        extension_.SetDisplaySettings(d);
        Exchange(1);
    }
    // Called after the store, so that the callback finds the new settings. The nested reload may
    // already have called it for the same edit, so it has to bear being called twice.
    if (displayMoved && displaySettingsMoved)
        displaySettingsMoved();
    // A new band count (typed or loaded) makes a new tree.
    if (extension_.GetProcessingSettings().Bands != treeBands_) {
        // Fresh items start unchecked; without the fill that follows, the next store would read
        // them as flags turned off.
        BuildTree();
        Display shown = extension_.GetDisplaySettings();
        ExchangeTree(1, shown);
    }
    return cp.changeCount + cd.changeCount;
}

void SedClassCfg::Refresh(int /*reserved*/, CfgSheet* /*sheet*/)
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    // The pending store comes ahead of the reload, which would otherwise overwrite the operator's
    // clicks with the old flags.
    if (storePending_) {
        storePending_ = 0;
        Exchange(0);
    }
    if (extension_.GetProcessingChangeCount() == shownProcessing_
        && extension_.GetDisplayChangeCount() == shownDisplay_)
        return;
    Exchange(1);
}

void SedClassCfg::OnChangeColor()
{
    TreeCtrl tree = GetTree(IdTree);
    const TreeItem item = tree.GetSelectedItem();
    if (!item)
        return;
    Display d = extension_.GetDisplaySettings();
    std::int32_t* colour = ItemColor(d, tree.GetItemData(item));
    if (!colour)
        return;
    const std::optional<COLORREF> chosen = ChooseColor(static_cast<COLORREF>(*colour), this);
    if (!chosen)
        return;
    *colour = static_cast<std::int32_t>(*chosen);
    // The colour was changed in the local copy only, so it takes effect through this call. The
    // item's label follows when Refresh sees the display count move.
    extension_.SetDisplaySettings(d);
}

void SedClassCfg::OnCreateFile()
{
    SedClassCompGen generator(this);
    if (generator.DoModal() != IDOK || generator.SuccessCount() < 1 || generator.CompFileName().empty())
        return;
    // Read after the dialog has closed, since the settings can change while its message loop runs
    // and an earlier copy would undo that. A name longer than PreFilterChars is cut.
    SedClassProcessingSettings p = extension_.GetProcessingSettings();
    p.PreFilter = generator.CompFileName().substr(0, SedClassProcessingSettings::PreFilterChars);
    extension_.SetProcessingSettings(p);
}

} // namespace vantu
