#pragma once
// Nerivade's application object: the start-up sequence (base folder, system
// type, second-instance check, main frame, settings files, configuration,
// worker modules, display channels, window positions, sonar links, command
// line), the loading and saving of whole configuration files with the
// window-position sections, and the switch to the scratch settings file at
// shut-down. It lives beside the framework's application (the toolkit and
// message loop), which main() makes first.

#include <array>
#include <memory>
#include <string>

#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "mainframe/MainFrameHost.h"
#include "platform/ui/FrameWindow.h"

namespace nerivade {

class CMainFrame;
class CSubBottomWindow;
class NerivadeDisplayHost;
class NerivadeModules;

class CVantu2App final : public MainFrameHost {
public:
    // Exit codes of the refused starts.
    static constexpr int kConfigurationErrorExit = -1;
    static constexpr int kResourceErrorExit = -10;
    static constexpr const char* kBaseSettingsFile = ".\\QuorvaneNerivade.ini";
    static constexpr const char* kTemporaryProfile = ".\\temp.ini";

    CVantu2App();
    ~CVantu2App() override;
    CVantu2App(const CVantu2App&) = delete;
    CVantu2App& operator=(const CVantu2App&) = delete;

    // The application object of the process (the framework's accessor).
    static CVantu2App* Current();

    // The start-up sequence; `fileParameter` is the command line's file
    // name parameter. False when the program is not to run.
    bool InitInstance(const std::string& fileParameter = {});
    // After the message loop: ends the modules (when still running).
    int ExitInstance();

    // Steps of the sequence that tests reach one by one.
    // Base folder and system type (steps 4 to 6); false when the start ends here.
    bool ReadSystemType();
    // The worker modules of the type read (after ReadSystemType).
    void MakeWorkers();
    // Settings file names (step 10) and the first configuration (13, 14).
    void ChooseSettingsFiles();
    void LoadStartConfiguration();

    void RestoreWindowPositions();
    void LoadConfigurationFile(const std::string& path);
    void SaveConfigurationFile(const std::string& path);
    // Saves to the file; a save the file system refuses is told, with the
    // save dialog offered for another file, as often as the operator asks.
    void SaveConfigurationTelling(const std::string& path);

    // MainFrameHost
    ApplicationState& State() override { return state_; }
    ApplicationModules& Modules() override { return modules_; }
    void SaveConfiguration() override;
    void SaveConfigurationAs() override;
    void OpenConfiguration(bool loadDefaultsOnCancel) override;
    void UseTemporaryProfile() override;
    void OnAppAbout() override;
    void ShutdownModules() override;
    DisplayParameterStore* DisplayStore() override;
    GeneralSettings* General() override;
    BathymetryWindow SavedBathymetryWindow(int index) override;
    int NavigationStatus() override;
    SerialMuxMonitor* MuxMonitor() override;
    bool AnalogInputs(std::array<std::uint8_t, 24>& out) override;

    CMainFrame* MainFrame() const { return frame_.get(); }
    // The display window, null until start-up has created it.
    CSubBottomWindow* DisplayWindow() const { return display_.get(); }
    NerivadeModules* Workers() const { return workers_.get(); }
    const std::string& BaseFolder() const { return baseFolder_; }

    // Window positions as read by RestoreWindowPositions.
    struct Position {
        bool flag = false;  // "maximized" of the main window, "visible" of the others
        platform::ui::WindowPlacement placement;
    };
    const Position& MainPosition() const { return main_; }
    int SpecialDisplay() const { return specialDisplay_; }
    const std::array<Position, 5>& BathymetryPositions() const { return bathymetry_; }

private:
    bool CreateMainFrame();
    bool CreateDisplayWindow();
    void SetUpDisplayChannels();
    void HonourCommandLine(const std::string& fileParameter);
    void RestoreByType();

    ApplicationState state_;
    ApplicationModules modules_;
    std::unique_ptr<NerivadeModules> workers_;
    std::unique_ptr<CMainFrame> frame_;
    // The display window and what it uses of the program; it goes before the
    // frame and the modules it reads.
    std::unique_ptr<NerivadeDisplayHost> displayHost_;
    std::unique_ptr<CSubBottomWindow> display_;
    std::string baseFolder_ = ".";
    std::string baseProfile_ = kBaseSettingsFile;
    bool wantPortDriver_ = true;
    Position main_;
    // The display mode of the combined layouts (0 all sections, 1 to 3 one
    // of them alone) and the reflection pane switch of the sub-bottom ones.
    int specialDisplay_ = 0;
    std::array<Position, 5> bathymetry_{};
};

}  // namespace nerivade
