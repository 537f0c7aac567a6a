#pragma once
// Vantu's main window as start-up sees it: an MDI frame that takes part in
// the start-up phases, gives the overall configuration its placement, hands
// the close box to the application and offers "Exit / Dont Save Settings".
// The program's main frame (menus, tool bars, status panes, CMainFrame)
// derives from it.

#include "platform/ui/MdiFrameWindow.h"
#include "core/acquisition/OverallConfig.h"

#include <functional>

namespace vantu {

class VantuFrame : public platform::ui::MdiFrameWindow, public OverallConfig::MainWindow {
public:
    static constexpr int ExitWithoutSavingCommand = 32832;
    static constexpr unsigned PeriodicTimer = 1;
    static constexpr unsigned PeriodicMs = 250;

    struct Handlers {
        std::function<void()> close;             // the close box
        std::function<void()> exitWithoutSaving; // the command above
        // Every 250 ms once started (the displays manager's tick drives the
        // same work when it is part of the program).
        std::function<void()> periodic;
    };

    explicit VantuFrame(Handlers handlers);
    ~VantuFrame() override;

    // 0 before the settings are loaded, 2 once the modules have started.
    // Phase 2 starts the periodic tick.
    virtual void OnStartupPhase(int phase);
    // The frame's share of the displays manager's tick (the bare frame has
    // none).
    virtual void PeriodicUpdate() {}

    // Ends the window and the message loop after the current handler has
    // returned (a menu item's handler must not destroy its own menu).
    void CloseAfterHandler();

    // OverallConfig::MainWindow
    OverallConfig::Placement GetPlacement() const override;
    bool ApplyPlacement(const OverallConfig::Placement& placement) override;
    void ShowMaximized() override;

    // The placement record as its 44 little-endian bytes, and back.
    static OverallConfig::Placement ToBytes(const platform::ui::WindowPlacement& placement);
    static platform::ui::WindowPlacement FromBytes(const OverallConfig::Placement& bytes);

protected:
    void OnClose() override;
    void OnTimer(unsigned id) override;

private:
    Handlers handlers_;
};

} // namespace vantu
