/*
 * Moves the window layout, sonar names, pane sizes and main window placement between the settings
 * file and the running windows. The first Load reads the layout through LoadLayout and turns the
 * stored splits into displays; each Load also reads placement and pane sizes and pushes them to
 * the windows. Save asks the open windows for their current sizes and placement. The windows and
 * the display slots are borrowed pointers, and the slots should be set before the first Load,
 * which counts the displays in use.
 */
#include "core/acquisition/OverallConfig.h"

#include "core/SettingsSection.h"

#include <algorithm>

namespace vantu {

using namespace nerivade;

namespace {

constexpr const char* Section = "OverallConfig";

// Key("NumSplits", 3) gives "NumSplits3".
std::string Key(const char* name, int k) { return name + std::to_string(k); }

} // namespace

OverallConfig::OverallConfig() : OverallConfig(Variant{}) {}

OverallConfig::OverallConfig(const Variant& variant) : variant_(variant)
{
    // The layout arrays have ten entries, so the clamp keeps every loop over displaySlots inside
    // them.
    variant_.displaySlots = std::clamp(variant_.displaySlots, 0, Windows);
    // -1 stands for no stored size, the same default that Load uses.
    PixelsRows.fill(-1);
    PixelsColumns.fill(-1);
}

OverallConfig& OverallConfig::Instance()
{
    static OverallConfig config;
    return config;
}

int OverallConfig::DisplayCount() const { return displaySlots_ ? displaySlots_->GetDisplayCount() : ownDisplayCount_; }

void OverallConfig::AddDisplay()
{
    if (displaySlots_)
        displaySlots_->AddDisplay();
    else
        ++ownDisplayCount_;
}

void OverallConfig::LoadLayout()
{
    flags_ |= Loaded;
    SettingsSection s;
    SettingsOpenSection(s, Section);
    PromptForDefaultsFile = SettingsReadInt(s, "PromptForDefaultsFile", 1);
    if (!variant_.promptForFile)
        PromptForDefaultsFile = 0;
    if (variant_.sonarNames) {
        for (int i = 0; i < Sonars; ++i) {
            std::string name = SettingsReadString(s, Key("SonarName", i), "");
            if (name.size() > SonarNameMax)
                name.resize(SonarNameMax);
            SonarName[static_cast<std::size_t>(i)] = name;
        }
    }
    NumWindows = 0;
    NumSplits.fill(0);
    HasPlot.fill(0);
    // With ten slots, none in use and four panes with a plot stored for each window, the first
    // three windows add three displays each. The fourth finds nine in use, and since 9 + 4 is over
    // 10 it is cut to one pane, its plot. The plot pane counts against the limit but adds no
    // display.
    for (int k = 0; k < variant_.displaySlots; ++k) {
        const auto at = static_cast<std::size_t>(k);
        NumSplits[at] = SettingsReadInt(s, Key("NumSplits", k), k == 0 ? 4 : 0);
        HasPlot[at] = SettingsReadInt(s, Key("HasPlot", k), k == 0 ? 1 : 0);
        NumSplits[at] = std::max(NumSplits[at], 0);
        const int inUse = DisplayCount();
        if (inUse + NumSplits[at] > variant_.displaySlots)
            NumSplits[at] = std::max(variant_.displaySlots - inUse, 0);
        // The entries after this one stay at the zeros filled in above, and Save writes them back
        // that way.
        if (NumSplits[at] < 1)
            break; // the windows after it open no panes
        const int displays = NumSplits[at] - (HasPlot[at] ? 1 : 0);
        for (int d = 0; d < displays; ++d)
            AddDisplay();
        ++NumWindows;
    }
    // The stored value is not honoured: the Plinx page stays off.
    PlinxDisplayEnable = 0;
    ++ChangeCount;
}

void OverallConfig::Load()
{
    if (!(flags_ & Loaded))
        LoadLayout();
    SettingsSection s;
    SettingsOpenSection(s, Section);
    if (mainWindow_) {
        const std::string text = SettingsReadString(s, "MainWindowPos", "");
        Placement placement{};
        // Missing text fails the length check, so a first run opens maximized, as does a placement
        // the window refuses.
        if (!DecodePlacement(text, placement) || !mainWindow_->ApplyPlacement(placement))
            mainWindow_->ShowMaximized();
    }
    // All ten keys are read whatever displaySlots is, because they number panes across the windows
    // and not the windows themselves; Save packs them that way.
    for (int k = 0; k < Windows; ++k) {
        PixelsRows[static_cast<std::size_t>(k)] = SettingsReadInt(s, Key("PixelsRows", k), -1);
        PixelsColumns[static_cast<std::size_t>(k)] = SettingsReadInt(s, Key("PixelsColumns", k), -1);
    }
    // Comes after the arrays are filled, since the windows take their sizes from this record.
    for (PaneWindow* window : paneWindows_)
        window->ApplyPaneSizes(*this);
}

// The order of registration decides which PixelsRows and PixelsColumns keys a window gets in Save.
// Null and repeated pointers are ignored.
void OverallConfig::AddPaneWindow(PaneWindow* window)
{
    if (window && std::find(paneWindows_.begin(), paneWindows_.end(), window) == paneWindows_.end())
        paneWindows_.push_back(window);
}

// Must run before the window is destroyed, as Load and Save call through the stored pointer.
void OverallConfig::RemovePaneWindow(PaneWindow* window) { std::erase(paneWindows_, window); }

void OverallConfig::Save() const
{
    // Saving the defaults before a load would replace the stored layout.
    if (!(flags_ & Loaded))
        return;
    SettingsSection s;
    SettingsOpenSection(s, Section);
    SettingsWriteInt(s, "PromptForDefaultsFile", PromptForDefaultsFile);
    if (variant_.sonarNames)
        for (int i = 0; i < Sonars; ++i)
            SettingsWriteString(s, Key("SonarName", i), SonarName[static_cast<std::size_t>(i)]);
    for (int k = 0; k < variant_.displaySlots; ++k) {
        SettingsWriteInt(s, Key("NumSplits", k), NumSplits[static_cast<std::size_t>(k)]);
        SettingsWriteInt(s, Key("HasPlot", k), HasPlot[static_cast<std::size_t>(k)]);
    }
    // The open windows' panes as they are now, in window order.
    std::array<int, Windows> rows = PixelsRows;
    std::array<int, Windows> columns = PixelsColumns;
    // Both indexes run on across the windows: with two rows in the first window and one in the
    // second, the rows go to keys 0, 1 and 2. Keys past the open panes keep their loaded sizes,
    // and panes past the tenth are not saved.
    std::size_t row = 0, column = 0;
    for (const PaneWindow* window : paneWindows_) {
        for (int size : window->PaneRowSizes())
            if (row < rows.size())
                rows[row++] = size;
        for (int size : window->PaneColumnSizes())
            if (column < columns.size())
                columns[column++] = size;
    }
    for (int k = 0; k < Windows; ++k) {
        SettingsWriteInt(s, Key("PixelsRows", k), rows[static_cast<std::size_t>(k)]);
        SettingsWriteInt(s, Key("PixelsColumns", k), columns[static_cast<std::size_t>(k)]);
    }
    SettingsWriteInt(s, "PlinxDisplayEnable", PlinxDisplayEnable);
    if (mainWindow_)
        SettingsWriteString(s, "MainWindowPos", EncodePlacement(mainWindow_->GetPlacement()));
}

void OverallConfig::Start()
{
    if (flags_ & Started)
        return;
    flags_ |= Started;
    if (!(flags_ & Loaded))
        Load();
}

std::string OverallConfig::EncodePlacement(const Placement& placement)
{
    return EncodeLetterPairs(placement.data(), PlacementBytes, 'A');
}

bool OverallConfig::DecodePlacement(const std::string& text, Placement& placement)
{
    // Both checks come before decoding, so bad text leaves the placement untouched. Sixteen
    // letters carry four bits each, hence 88 letters for 44 bytes.
    if (text.size() != PlacementLetters)
        return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'P'; }))
        return false;
    return DecodeLetterPairs(text, placement.data(), PlacementBytes) == PlacementBytes;
}

} // namespace vantu
