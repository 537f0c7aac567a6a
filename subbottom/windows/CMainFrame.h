#pragma once
// The main window of Nerivade-Sub-Bottom: an MDI frame holding the
// waterfall windows, with the "Video Gain" tool bar (gain and TVG spin
// buttons, pinging, marks, recording, playback, printer), a colour status
// bar of four state panes (navigation, sonar link, file, altitude), up to
// three status-line bars, and the operator's commands. The display timer
// calls PeriodicUpdate every 250 ms.

#include "core/acquisition/OverallConfig.h"
#include "core/windows/CColorStatusBar.h"
#include "platform/ui/MdiFrameWindow.h"
#include "subbottom/windows/CSpinButtonWithLabel.h"
#include "subbottom/windows/CToolBarCustomize.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class ToolBar;
}

namespace subbottom {

class SetupSheet;
class SonarIF;

class CMainFrame : public platform::ui::MdiFrameWindow, public vantu::OverallConfig::MainWindow {
public:
    static constexpr unsigned DisplayTimer = 0;
    static constexpr unsigned DisplayTimerMs = 250;
    static constexpr std::uint32_t StatusTextHoldMs = 3000;
    static constexpr int GainLimit = 400;
    static constexpr int TvgLimit = 5000;
    static constexpr int StatusFontMin = 8;
    static constexpr int StatusFontMax = 100;
    static constexpr const char* ToolBarStateName = "ToolBarState";

    // What the frame reads and calls beyond the sonar and display records.
    struct Services {
        SonarIF* sonar = nullptr;
        std::function<int()> navStatus;       // 2 position fresh, 1 summary fresh, 0 neither
        std::function<int()> linkCounter;     // the command link's connection counter
        std::function<void(const std::string&)> log; // message log lines
        std::function<void()> close;          // the close box and "E&xit / Save Settings"
        std::function<void()> exitWithoutSaving;
        std::function<void()> save;           // "&Save Configuration"
        std::function<void()> loadConfiguration;
        std::function<void()> about;
        std::function<void()> tick;           // the display timer's body
        // The "Options" sheet, made in start-up phase 0 (the program's own when empty).
        std::function<std::unique_ptr<SetupSheet>()> makeSetupSheet;
    };

    explicit CMainFrame(Services services);
    ~CMainFrame() override;

    // 0: before the settings are loaded; 2: after the modules started (the
    // display timer begins).
    void OnStartupPhase(int phase);
    void PeriodicUpdate();
    void ShowStatusText(const std::string& text);
    void CloseAfterHandler();

    void SetGain(int value, int channel);
    void SetTvg(int value, int channel);
    void Normalise(int channel);
    void ShowToolBarValues();
    // index 0..7 is pane index + 1; mode 0 normal, 1 blinking, 2 steady alarm.
    void SetPaneState(int index, int mode, int stringId, const std::string& text);
    // The spin buttons' notification: control id and code (513, 514, 515).
    void OnToolBarWndNotify(int controlId, int code);
    // The selection change of a value list on the bar (controls 133, 134, 135).
    void OnValueListChange(int controlId, int index);

    // The "Options" sheet (null before start-up phase 0).
    SetupSheet* GetSetupSheet() const { return setupSheet_.get(); }
    // "Control Panel...": shows the sheet when hidden, hides it when shown.
    void ToggleSetupSheet();

    nerivade::CColorStatusBar* StatusBarPanes() const { return statusBar_; }
    std::string PaneText(int pane) const;
    CSpinButtonWithLabel* SpinButton(int controlId) const;
    platform::ui::StatusBar* StatusLine(int i) const;
    platform::ui::ToolBar* GainBar() const { return toolBar_; }
    // The number of status-line bars shown and the height of their font.
    int StatusLinesShown() const { return statusLinesShown_; }
    int StatusFontHeight() const { return statusFontHeight_; }

    // "Customize": the sheet, then the layout applied and saved.
    void Customize();
    ToolBarLayout GetToolBarLayout() const;
    // The bar gets these buttons (with the spin buttons and two-state buttons
    // of the button map wherever their commands stand); false, and the bar
    // unchanged, for a command the customisation does not offer.
    bool ApplyToolBarLayout(const ToolBarLayout& layout);
    // The buttons of the bar and the bars' places under "ToolBarState".
    void SaveToolBarState() const;
    void LoadToolBarState();
    int PaneMode(int index) const { return paneModes_[static_cast<std::size_t>(index & 7)]; }

    // OverallConfig::MainWindow
    vantu::OverallConfig::Placement GetPlacement() const override;
    bool ApplyPlacement(const vantu::OverallConfig::Placement& placement) override;
    void ShowMaximized() override;

protected:
    int OnCreate() override;
    void OnClose() override;
    void OnTimer(unsigned id) override;

private:
    void BindCommands();
    void UpdatePanes();
    void LayOutStatusLines(const std::string& text);
    void TogglePinging(int on);
    void CreateToolBarControls();
    // Labels shown beside the spin buttons only while the bar lies horizontally.
    void SetToolBarHorizontal(bool horizontal);
    void RefreshStatusLineConfiguration();

    Services services_;
    std::unique_ptr<SetupSheet> setupSheet_;
    nerivade::CColorStatusBar* statusBar_ = nullptr;
    std::array<platform::ui::StatusBar*, 3> statusLines_{};
    platform::ui::ToolBar* toolBar_ = nullptr;
    std::vector<std::unique_ptr<CSpinButtonWithLabel>> spins_;
    std::vector<int> barCommands_;
    std::optional<platform::draw::Font> statusFont_;
    int statusFontHeight_ = -1;
    int statusChangeCount_ = -1;
    int statusLinesShown_ = 10;
    int settingsChangeCount_ = -1;
    int sonarOn_ = 0;
    std::array<int, 8> paneModes_{};
    int lastNav_ = -1;
    int lastLink_ = -1;
    int lastFile_ = -1;
    int lastFileNumber_ = -1;
    int lastAltitude_ = -1;
    int blink_ = 0;
    std::uint32_t lastStatusText_ = 0;
    bool statusTextHeld_ = false;
    bool segyWarningShown_ = false;
    bool lastSegySize_ = false;
    int lastGain_ = -100000;
    int lastTvg_ = -100000;
    bool closing_ = false;
};

} // namespace subbottom
