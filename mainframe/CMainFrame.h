#pragma once
// Nerivade's main window: an MDI frame with the menu of the installed system
// type, two status bars and, below the bars, the main display window. It runs
// the program's three exits, which all end in one shut-down sequence, keeps
// the layout of the display window and holds the modeless dialogs its
// commands open.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/MdiFrameWindow.h"

namespace platform::ui {
class StatusBar;
class ToolBar;
}  // namespace platform::ui

namespace nerivade {

class CSubBottomWindow;
class MainFrameHost;
class MainFrameToolBars;

class CMainFrame : public platform::ui::MdiFrameWindow {
public:
    explicit CMainFrame(MainFrameHost& host);
    ~CMainFrame() override;

    // The display window, set by the application once it exists; not owned.
    // The frame then places it itself below the tool bars (OnSize).
    void SetDisplayWindow(CSubBottomWindow* window)
    {
        m_pDisplayWindow = window;
        SetClientPlacedByFrame(window != nullptr);
    }
    CSubBottomWindow* GetDisplayWindow() const { return m_pDisplayWindow; }

    // The three exits: close box (saves to the current settings file), the
    // exit command (asks where to save), and exit without saving. All run the
    // shut-down sequence and close the frame.
    void OnAppExit();
    void OnExitNoSave();

    void ResetLayout(bool fromConstructor);
    void ForceRelayout();

    // The tool bars shown again, in the variant of a layout family, with the
    // edit boxes of the bar shown enabled unless the display channel's
    // automatic gain or TVG drives them; sets ToolbarsShown. The layout
    // reset and the View menu's tool bar command choose the family.
    enum class ToolBarFamily { None, Playback, SingleSubsystem1, SubBottom, TwoSubsystems };
    void ShowToolBars(ToolBarFamily family);
    // The two-subsystem layouts: shows the bar that matches the on/off states
    // of sonar subsystems 1 and 2 and hides the others (nothing while the tool
    // bars are hidden).
    void SelectDualToolBar();
    // The frame's periodic work, driven by the display window's timer.
    int PeriodicUpdate();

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
    // Shows (or hides) a bar by index 0..3 (bars 1 to 4).
    void ShowBar(int index, bool show);
    // Shows an edit box; gain and TVG boxes enabled by their channel's flags.
    void ShowEdit(int id, bool show = true);

    MainFrameHost& host_;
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
    CSubBottomWindow* m_pDisplayWindow = nullptr;
    std::uint8_t m_bControlPagesShown = 1;
    std::uint8_t m_bToolbarsShown = 1;
    std::int32_t m_bSonarOnLayout = 1;
    std::int32_t m_lastSizeType = 0;
    std::int32_t m_lastSizeCx = 0;
    std::int32_t m_lastSizeCy = 0;
    bool shutDown_ = false;
};

}  // namespace nerivade
