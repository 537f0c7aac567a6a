#pragma once
// Vantu's application object: decides which sonar configuration the
// installation serves and which extensions take part, loads every settings
// section, makes the main frame, starts the worker modules and, at exit,
// stops the pinging of every subsystem it controls, ends the sonar links
// and joins the worker threads. It also keeps the two Enter-key flags
// up to date from the framework's key hook, the clock source and the
// process priority setting. It lives beside the framework's application
// (the toolkit and message loop), which main() makes first.

#include "platform/process/WindowTitleRegistry.h"
#include "vantu/RecentFileList.h"
#include "vantu/windows/VantuFrame.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantu {

class ApplicationModules;
class NetworkLinks;
class OverallConfig;
class SonarIF;
class VantuExtension;

class CVantuApp {
public:
    static constexpr const char* SystemConfigFile = ".\\VantuConfig.ini";
    static constexpr const char* ScratchProfile = ".\\temp.ini";
    static constexpr int SystemVersion = 11;
    static constexpr int ExitWaitStepMs = 50;
    static constexpr int ExitWaitSteps = 60;

    // What the application drives; the defaults are the program's own.
    struct Services {
        NetworkLinks* links = nullptr;
        SonarIF* sonar = nullptr;
        ApplicationModules* modules = nullptr;
        OverallConfig* config = nullptr;
        // The object of a compiled-in extension by its class name.
        std::function<VantuExtension*(const char*)> findExtension;
    };

    // Makes the main frame with the handlers it must call.
    using FrameFactory = std::function<std::unique_ptr<VantuFrame>(VantuFrame::Handlers)>;

    CVantuApp();
    explicit CVantuApp(const Services& services);
    ~CVantuApp();
    CVantuApp(const CVantuApp&) = delete;
    CVantuApp& operator=(const CVantuApp&) = delete;

    static CVantuApp* Current();

    // The start-up sequence; false when the main frame cannot be made.
    bool InitInstance();
    // After the message loop: ends what the exit sequence has not.
    int ExitInstance();

    // Section "VantuConfig" of the system configuration file: the
    // configuration type and the extensions.
    void ReadSystemConfig();
    // Section "Main" of the current profile: priority, clock source.
    void LoadTimerSettings();
    void LoadConfiguration(const std::string& file);
    // Nothing before "Main" was read; an empty name saves into the profile
    // in force.
    void SaveConfiguration(const std::string& file = {});
    void SaveConfigurationAs();
    // Saves to the file; a save the file system refuses is told, with the
    // save dialog offered for another file.
    void SaveConfigurationTelling(const std::string& file);
    void UseScratchProfile();
    // The further waterfall windows of the layout (none until the displays
    // manager opens waterfall windows).
    void OpenExtraWaterfallWindows();

    // The close box: saves into the current profile, then the exit sequence.
    void OnCloseMainWindow();
    // Tells every controlled subsystem that pings to stop, waits for the
    // sonar to answer, ends the links and joins the hubs, then closes the
    // main frame.
    void ExitSequence();
    // Steps 1 and 2 of the exit: the number of controlled subsystems
    // counted (0: nothing sent and no wait).
    int StopSonars();

    void SetFrameFactory(FrameFactory factory) { frameFactory_ = std::move(factory); }
    VantuFrame* MainFrame() const { return frame_.get(); }
    const Services& GetServices() const { return services_; }
    const RecentFileList& RecentFiles() const { return recent_; }

    int TimerSource = -1;
    int Priority = 0;
    bool MainSettingsRead() const { return (settingsFlags_ & MainRead) != 0; }
    bool ExitDone() const { return exited_; }
    // What the exit sequence counted (StopSonars).
    int ExitCount() const { return exitCount_; }

private:
    // Takes the sheet and the readout sink from the main frame, then
    // destroys the sheet.
    void ForgetControlSheet();
    enum SettingsFlags { MainRead = 2 };

    void WireModules();
    void WireSettingsModules(ApplicationModules& modules);
    void StopThreads();

    Services services_;
    FrameFactory frameFactory_;
    std::unique_ptr<VantuFrame> frame_;
    int settingsFlags_ = 0;
    int keyHook_ = -1;
    bool exited_ = false;
    platform::process::WindowTitleRegistry::Entry instance_;
    int exitCount_ = 0;
    bool ownsRunningCounter_ = false;
    RecentFileList recent_;
};

// The settings-file dialog of the open and save forms.
struct SettingsFileDialog {
    static std::optional<std::string> Choose(bool save, const std::string& initialName);
};

} // namespace vantu
