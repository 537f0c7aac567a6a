#pragma once
// Vantu's main window: the MDI frame that holds the waterfall windows, the
// tool bar with the ping, mark, record and playback buttons and a gain group
// (gain box, Decrease, Increase, Normalize) per gain-controlled display, the
// colour status bar with the navigation, link, recording and altitude panes,
// and up to three status lines that carry the status text. Its periodic
// update runs on the displays manager's tick.

#include "core/windows/CColorStatusBar.h"
#include "platform/draw/Font.h"
#include "vantu/PrintManager.h"
#include "vantu/windows/MainFramePanes.h"
#include "vantu/windows/VantuFrame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class ToolBar;
class Window;
} // namespace platform::ui

namespace vantu {

class ApplicationModules;
class DisplayParameterStore;
class GeneralSettings;
class MessageLog;
class NetworkLinks;
class RecentFileList;
class SonarIF;
class StatusSettingsStore;
class StorageSettingsStore;

class CMainFrame : public VantuFrame {
public:
    static constexpr int MinGain = -400;
    static constexpr int MaxGain = 400;
    static constexpr int GainStep = 3;
    static constexpr int MaxPlaybackRate = 10000;
    static constexpr std::uint32_t MouseHoldMs = 3000;
    static constexpr std::size_t StatusTextMax = 800;
    static constexpr std::size_t UnitLabelMax = 19;
    static constexpr int MinStatusFont = 8;
    static constexpr int MaxStatusFont = 100;
    // What every help command shows: no help viewer exists on this platform.
    static constexpr const char* HelpUnavailable =
        "Help is not available on this computer: the help file Vantu.hlp cannot be shown.";

    // What the frame reads and changes; nulls and empty functions take the
    // program's own.
    struct Services {
        SonarIF* sonar = nullptr;
        OverallConfig* config = nullptr;
        NetworkLinks* links = nullptr;
        ApplicationModules* modules = nullptr;
        DisplayParameterStore* displays = nullptr;
        GeneralSettings* general = nullptr;
        StorageSettingsStore* storage = nullptr;
        PrintManager* print = nullptr;
        MessageLog* log = nullptr;
        StatusSettingsStore* status = nullptr;
        // NavigationInput::GetStatus.
        std::function<int()> navigationStatus;
        // The status line text.
        std::function<std::string()> statusText;
        // The altitude in metres of an altitude source (-1 the status
        // record, 0..9 the start of that display).
        std::function<std::optional<double>(int source)> altitude;
        // The application's configuration commands.
        std::function<void()> saveConfigurationAs;
        std::function<void(const std::string& file)> loadConfiguration;
        // The settings files opened last (none: no list in the File menu).
        RecentFileList* recent = nullptr;
    };

    CMainFrame(Handlers handlers, Services services);
    ~CMainFrame() override;

    void OnStartupPhase(int phase) override;
    // Loads a settings file the operator chose (Load Configuration, the
    // recent-file list, a file dropped on the window) and makes it the
    // newest of the recent files; false, and nothing loaded, when it is no
    // settings file.
    bool OpenSettingsFile(const std::string& file);
    // The File menu's recent files after "Printer On", newest first.
    void ShowRecentFiles();
    void OnDropFiles(const std::vector<std::string>& files) override;
    void PeriodicUpdate() override;

    // Clamped to -400..400; stored, announced and shown when it differs.
    void SetDisplayGain(int gain, int display);
    // Command 32797 to the documents, then the gain boxes.
    void AnnounceChange();
    void UpdateGainBoxes();
    // NumSplits0 of the layout, less the plot row.
    int GetGainDisplayCount() const;
    void UpdateStatusPanes();
    void ApplyStatusSettings();
    void ShowStatusText(const std::string& text);
    void RefreshStatusText();
    void OnStatusMouseMove(const std::string& text);
    // Pane index 0..7 (bar pane index + 1): the text when given, else the
    // pane's string; the colours of the kind.
    void SetPane(int pane, int kind, int stringId, const std::string* text);
    // The combo's selection: display 0's gain becomes 3 x index + 1.
    void OnGainComboSelection(int index);

    // The "Status And Control" window the Control Panel command shows and
    // hides (null: none yet, the command is disabled).
    void SetControlSheet(platform::ui::Window* sheet) { controlSheet_ = sheet; }

    nerivade::CColorStatusBar* MainStatusBar() const { return statusBar_; }
    nerivade::CColorStatusBar* StatusLine(int i) const { return lines_[static_cast<std::size_t>(i)]; }
    platform::ui::ToolBar* MainToolBar() const { return toolBar_; }
    bool HasGainBox(int group) const { return gainBoxes_[static_cast<std::size_t>(group)]; }
    int PaneKindOf(int pane) const { return paneKind_[static_cast<std::size_t>(pane)]; }
    int VisibleStatusLines() const { return visibleLines_; }
    int StatusFontHeight() const { return fontHeight_; }
    unsigned TickCounter() const { return tick_; }
    const std::string& UnitLabel() const { return unitLabel_; }

protected:
    int OnCreate() override;
    std::string OnToolTipText(int controlId) override;

private:
    void BindCommands();
    void BindGainGroup(int display);
    int DisplayGain(int display) const;
    void OnNormalize(int display);
    void OnSetAllGains();
    void OnGainBoxChanged();
    void OnPing(int subsystem);
    void OnSinglePing();
    void OnUnits();
    void OnControlPanel();
    void OnSetupOptions();
    void OnRecordToFile();
    void OnNewMark();
    void OnPlaybackSlower();
    void OnPlaybackFaster();
    void OnPrinterOn();
    void OnLoadConfiguration();
    void OnHelp();
    void RefreshSonarCache();
    bool PrinterEnabled();
    void RepaintBlinkingPanes();
    void ApplyPane(int pane, const PaneState& state, std::optional<long long>& shown, bool log);

    Services services_;
    platform::ui::ToolBar* toolBar_ = nullptr;
    nerivade::CColorStatusBar* statusBar_ = nullptr;
    std::array<nerivade::CColorStatusBar*, 3> lines_{};
    std::array<bool, 4> gainBoxes_{};
    std::optional<platform::draw::Font> statusFont_;
    int fontHeight_ = 0;
    int visibleLines_ = 0;
    std::optional<int> statusChangeSeen_;
    std::array<int, 8> paneKind_{};
    unsigned tick_ = 0;
    std::array<int, 4> sonarOn_{};
    int sonarChangeSeen_ = -1;
    std::array<int, 4> gains_{-1, -1, -1, -1};
    std::optional<long long> navigationShown_, linkShown_, recordingShown_, altitudeShown_;
    std::uint32_t lastMouseMove_ = 0;
    bool mouseMoved_ = false;
    std::string alertShown_;
    std::string unitLabel_ = "ms";
    PrintSettings printer0_;
    platform::ui::Window* controlSheet_ = nullptr;
};

} // namespace vantu
