#pragma once
// Nerivade's main window: an MDI frame with the menu of the installed system
// type, two status bars and, below the bars, the main display window. It runs
// the program's three exits, which all end in one shut-down sequence, keeps
// the layout of the display window and holds the modeless dialogs its
// commands open.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainframe/DiagnosticWatch.h"
#include "mainframe/StatusPanes.h"
#include "mainframe/StatusText.h"
#include "platform/draw/Colour.h"
#include "platform/ui/MdiFrameWindow.h"

namespace platform::ui {
class StatusBar;
class ToolBar;
}  // namespace platform::ui

namespace nerivade {

class CSubBottomWindow;
class DisplayParameterStore;
class FrameDialog;
class GeneralSettings;
class MainFrameDialogs;
class MainFrameHost;
class MainFrameToolBars;
struct SubsystemSettings;

// The tool-bar families that hide and show their bars together: the one-bar
// layouts (types 0, 29), the single side-scan and the sub-bottom two-bar
// layouts, and the two four-bar layouts.
enum class ToolBarFamily { None, OneBar, SingleSideScan, SubBottom, Dual, DualRecord };

class CMainFrame : public platform::ui::MdiFrameWindow {
public:
    explicit CMainFrame(MainFrameHost& host);
    ~CMainFrame() override;

    // The display window, set by the application once it exists; not owned.
    // The frame then places it itself below the tool bars (OnSize), and the
    // display window's timer drives the periodic update: the frame's own
    // stand-in timer runs only while there is no display window.
    void SetDisplayWindow(CSubBottomWindow* window);
    CSubBottomWindow* GetDisplayWindow() const { return m_pDisplayWindow; }

    // The three exits: close box (saves to the current settings file), the
    // exit command (asks where to save), and exit without saving. All run the
    // shut-down sequence and close the frame.
    void OnAppExit();
    void OnExitNoSave();
    // The system's request to end (SIGTERM, SIGINT), the close box from
    // outside: saved to the current settings file, then the shut-down
    // sequence, with no dialog. Modal windows are ended first, as their
    // Cancel; false while their loops have still to return (call again).
    bool CloseFromOutside();

    void ResetLayout(bool fromConstructor);
    void ForceRelayout();

    // The frame's periodic work, driven by the display window's timer.
    int PeriodicUpdate();

    // The two status lines, then the status cycle: panes every 2 s, the
    // diagnostic watch and the sonar's status request every 4 s.
    void UpdateStatusText();
    void UpdateStatusPanes();
    void UpdateInterfacePanes();
    void UpdatePlaybackPanes();
    void DiagnosticWatch();
    std::uint8_t CheckAnalogAlarms();
    // The watch's alarm words and timers (the sub-bottom page overrides them).
    DiagnosticWatchState& Watch() { return watch_; }
    int StatusCycle() const { return m_statusCycle; }
    // The ping the watch runs while the link is down (tests give their own).
    void SetPinger(std::function<int(const std::string&)> pinger) { pinger_ = std::move(pinger); }
    // The host's sources the pages read.
    MainFrameHost& Host() { return host_; }

    // The modeless dialogs of the menus and tool bars, by class name.
    MainFrameDialogs& Dialogs() { return *dialogs_; }
    // After a configuration load: open dialogs re-read, closed ones go.
    void ReloadOpenDialogs();
    // The dialog class a menu command opens on a system type ("" for none).
    static std::string DialogClassFor(int commandId, int systemType);

    // The tool-bar values of the system type: the shown bar, the boxes'
    // values and enabled states, and the dialogs the type services.
    void UpdateToolBarValues();
    // The image capture pages of the system type, by the slot rule.
    void RefreshImageCaptureDialogs();
    void RefreshImageCaptureDialog(int index);
    // The slot rule over every dialog slot, in the periodic update's order.
    void ServiceDialogs();
    // Shows the bar of a four-bar layout that matches the two subsystems.
    void SelectDualToolBar();
    // The two-bar layouts' switch, at most once per change of state.
    void ShowSonarOffToolbars();
    void ShowSonarOnToolbars();
    void HideToolBars(ToolBarFamily family);
    void ShowToolBars(ToolBarFamily family);
    // The variants the layout reset and the tool-bar command use per type.
    static ToolBarFamily ToolBarFamilyForReset(int systemType);
    static ToolBarFamily ToolBarFamilyForView(int systemType, bool hiding);
    // Reopens the bathymetry windows that were open when the configuration
    // was saved, where they stood; at most one of the two control dialogs.
    void RestoreBathymetryWindows();
    // The bathymetry window of an index (0..4, as the host numbers them)
    // while its slot is open; null otherwise.
    FrameDialog* BathymetryWindow(int index) const;
    // A finished entry in a range, delay or rate box.
    void OnRangeEditDone(int boxId);
    bool SonarOnLayout() const { return m_bSonarOnLayout != 0; }

    int LastSizeType() const { return m_lastSizeType; }
    int LastSizeCx() const { return m_lastSizeCx; }
    int LastSizeCy() const { return m_lastSizeCy; }
    bool ControlPagesShown() const { return m_bControlPagesShown != 0; }
    bool ToolbarsShown() const { return m_bToolbarsShown != 0; }
    platform::ui::StatusBar* MainStatusBar() const { return m_wndStatusBar; }
    platform::ui::StatusBar* SecondStatusBar() const { return m_wndStatusBar2; }
    // The tool bars and edit boxes of the system type's layout.
    const MainFrameToolBars* ToolBars() const { return toolBars_.get(); }
    // True once the shut-down sequence has run.
    bool ShutDown() const { return shutDown_; }

protected:
    int OnCreate() override;
    void OnSize(int type, int cx, int cy) override;
    void OnClose() override;
    void OnTimer(unsigned id) override;
    // Edit boxes on the tool bars take their tips from their strings.
    std::string OnToolTipText(int controlId) override;

private:
    void ShutdownSequence();
    void SendSonarOff();

    // Menu commands.
    void BindMenuCommands();
    void BindToggle(int commandId, const char* className);
    void BindChoice(int commandId);
    void OnViewToolbar();
    void OnViewControlDialogs();
    void OnMultiPulseCalibration();
    void OnDiagnosticInformation();
    void OnBathymetryWindow(const char* className, int which);
    void OnBathymetryControls(const char* className, const char* other);
    void OnImageCapture(int index, const char* suffix);
    void SetBathyOpen(int which, bool open);

    // Tool-bar commands.
    void BindToolBarCommands();
    void OnSonarOff1();
    void OnSonarOff2();
    void OnSonarOn1();
    void OnSonarOn2();
    void OnRange(int subsystem, bool increase);
    void OnRate(bool increase);
    void OnDelay(bool increase);
    void OnMark();
    void OnGainStep(int group, int step);
    void OnTvgStep(int group, int step);
    void OnNormalize(int group);
    void OnAutoTvg(int group);
    void OnGainEntry(int boxId);
    void OnTvgEntry(int boxId);
    void OnManualDepthEntry(int boxId);
    void OnManualSpeedEntry(int boxId);
    void OnManualDepthStep(int step);
    void OnManualSpeedStep(int step);
    void OnSpeedCorrection(bool high);
    // The display channel of a tool-bar control group (-1: none).
    int GroupChannel(int group) const;
    void WriteGainBoxes(int group, bool dualCopy, const char* format, int channel);
    void WriteTvgBoxes(int group, bool dualCopy);
    void SetBoxes(std::initializer_list<int> boxes, const std::string& text);
    void StoreSubsystem(int index, const SubsystemSettings& copy);

    // Tool-bar visibility and values.
    void ShowBar(int index, bool show);
    bool BarVisible(int index) const;
    bool BarExists(int index) const;
    void ShowBoxes(int barIndex, bool show);
    void ShowBox(int id, bool show);
    void EnableBox(int id, bool enable);
    void SwitchBars(bool toSonarOn);
    const std::vector<int>& BarBoxes(int index) const;
    void WriteRange(std::initializer_list<int> boxes, float value, float& shown, const char* format);
    void WriteChannel(int record, std::initializer_list<int> gainBoxes, std::initializer_list<int> tvgBoxes, bool second,
                      bool tvgYards = false);
    void WriteManualValues();
    void PeriodicToolBarValues();
    DisplayParameterStore* Store() const;
    GeneralSettings* General() const;
    int Type() const;

    PaneInputs ReadPaneInputs() const;
    void ApplyPanes(const PaneUpdate& update);
    void ColourCheck();
    void StatusRequest();
    void RequestShutdown();
    void ShowDiagnosticPage(const char* className, bool create, bool highlight);

    MainFrameHost& host_;
    std::int32_t m_statusCycle = 0;
    StatusLines statusLines_;
    PaneStates m_paneState;
    platform::draw::COLORREF m_faceColor = 0;
    platform::draw::COLORREF m_buttonTextColor = 0;
    DiagnosticWatchState watch_;
    std::function<int(const std::string&)> pinger_;
    platform::ui::StatusBar* m_wndStatusBar = nullptr;
    platform::ui::StatusBar* m_wndStatusBar2 = nullptr;
    platform::ui::ToolBar* m_wndToolBar1 = nullptr;
    platform::ui::ToolBar* m_wndToolBar2 = nullptr;
    platform::ui::ToolBar* m_wndToolBar3 = nullptr;
    platform::ui::ToolBar* m_wndToolBar4 = nullptr;
    std::unique_ptr<MainFrameToolBars> toolBars_;
    float m_shownValue1 = -1.0f;
    float m_shownValue2 = -1.0f;
    std::int32_t m_lastGain = 0;
    std::int32_t m_lastTvg = 0;
    float m_lastRefGain = 0.0f;
    std::int32_t m_lastGain2 = 0;
    float m_lastRefGain2 = 0.0f;
    std::int32_t m_lastTvg2 = 0;
    std::int32_t m_lastDepthSource = -1;
    std::int32_t m_lastSpeedOverride = -1;
    float m_lastManualSpeed = std::numeric_limits<float>::quiet_NaN();  // unset: the first comparison differs
    float m_lastManualDepth = std::numeric_limits<float>::quiet_NaN();
    std::unique_ptr<MainFrameDialogs> dialogs_;
    CSubBottomWindow* m_pDisplayWindow = nullptr;
    std::uint8_t m_bControlPagesShown = 1;
    std::uint8_t m_bToolbarsShown = 1;
    std::int32_t m_bSonarOnLayout = 1;
    bool barsSettled_ = false;  // the two-bar layouts' first selection has run
    // The edit boxes of each bar of the type the cache was made for (-1: none yet).
    mutable int barBoxesType_ = -1;
    mutable std::array<std::vector<int>, 4> barBoxes_;
    // What the last selection of a two-subsystem bar gave its edit boxes:
    // the type, the layout, the bar shown and the four automatic flags. It is
    // forgotten whenever a box is shown, hidden, enabled or disabled by
    // anything else, so that while it stands the boxes are as it left them.
    std::optional<std::array<int, 7>> dualBoxes_;
    bool selectingDual_ = false;
    std::int32_t m_lastSizeType = 0;
    std::int32_t m_lastSizeCx = 0;
    std::int32_t m_lastSizeCy = 0;
    bool shutDown_ = false;
    bool closeFromOutside_ = false;  // the system asked the program to end
};

}  // namespace nerivade
