#pragma once
// Vantu's overall configuration: the configuration type the installation
// serves, the sonar names, the waterfall window layout (panes per window,
// plot panes, saved pane sizes) and the main window's placement, kept in
// section "OverallConfig" of the settings file. The layout is read once per
// run; the placement and pane sizes at every load.
//
// The sub-bottom program keeps the same record with 8 display slots, no
// sonar names and no settings-file prompt (Variant).

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vantu {

class OverallConfig {
public:
    static constexpr int Windows = 10;
    static constexpr int Sonars = 4;
    static constexpr std::size_t SonarNameMax = 79;
    static constexpr int PlacementBytes = 44;
    static constexpr std::size_t PlacementLetters = 88;

    using Placement = std::array<std::uint8_t, PlacementBytes>;

    // The main window as the configuration sees it (the frame implements it).
    class MainWindow {
    public:
        virtual ~MainWindow() = default;
        virtual Placement GetPlacement() const = 0;
        // Applies the placement and shows the window in its show state;
        // false when the window refuses it.
        virtual bool ApplyPlacement(const Placement& placement) = 0;
        virtual void ShowMaximized() = 0;
    };

    // The display channels in use (the display parameter store).
    class DisplaySlots {
    public:
        virtual ~DisplaySlots() = default;
        virtual int GetDisplayCount() const = 0;
        virtual void AddDisplay() = 0;
    };

    // A window whose splitter pane sizes are saved with the configuration
    // and taken again at every load (the display windows, in creation order).
    class PaneWindow {
    public:
        virtual ~PaneWindow() = default;
        // The current height of each splitter row and width of each column.
        virtual std::vector<int> PaneRowSizes() const = 0;
        virtual std::vector<int> PaneColumnSizes() const = 0;
        // Lays the panes out again from the configuration's saved sizes.
        virtual void ApplyPaneSizes(const OverallConfig& config) = 0;
    };

    struct Variant {
        int displaySlots = 10;      // windows with keys, and displays at most
        bool sonarNames = true;     // keys SonarName0 … 3
        bool promptForFile = true;  // false: PromptForDefaultsFile is read and then cleared
    };

    // Configuration types ("Config" of the system configuration).
    enum Type { TypeNone = 0, TypeSBSS = 1, TypeDYL = 2, TypeZov = 3, TypeSB = 4, TypeSBPlinx = 5 };

    OverallConfig();
    explicit OverallConfig(const Variant& variant);

    static OverallConfig& Instance();

    // Once: the layout and names; every time: the placement (when the main
    // window exists) and the saved pane sizes.
    void Load();
    // Nothing before the first load.
    void Save() const;
    // Once: marks started and loads unless loaded.
    void Start();

    // Where the display count comes from; null: a count of the record's own.
    void SetDisplaySlots(DisplaySlots* slots) { displaySlots_ = slots; }
    void SetMainWindow(MainWindow* window) { mainWindow_ = window; }
    void AddPaneWindow(PaneWindow* window);
    void RemovePaneWindow(PaneWindow* window);
    MainWindow* GetMainWindow() const { return mainWindow_; }

    // The placement text: 88 capital letters A … P, or nothing when the text
    // is of another length or holds another character.
    static std::string EncodePlacement(const Placement& placement);
    static bool DecodePlacement(const std::string& text, Placement& placement);

    std::atomic<int> ConfigurationType{TypeNone};
    int NumWindows = 0;
    std::array<std::string, Sonars> SonarName;
    std::array<int, Windows> NumSplits{};
    std::array<int, Windows> HasPlot{};
    std::array<int, Windows> PixelsRows{};
    std::array<int, Windows> PixelsColumns{};
    int PlinxDisplayEnable = 0;
    int PromptForDefaultsFile = 1;
    int ChangeCount = 0;

    bool IsLoaded() const { return (flags_ & Loaded) != 0; }

private:
    enum Flags { Started = 1, Loaded = 2 };

    void LoadLayout();
    int DisplayCount() const;
    void AddDisplay();

    Variant variant_;
    int flags_ = 0;
    MainWindow* mainWindow_ = nullptr;
    DisplaySlots* displaySlots_ = nullptr;
    std::vector<PaneWindow*> paneWindows_;
    int ownDisplayCount_ = 0;
};

} // namespace vantu
