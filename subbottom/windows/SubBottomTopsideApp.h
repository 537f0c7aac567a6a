#pragma once
// The application object of Nerivade-Sub-Bottom: the start-up order, the
// settings files (".\VantuConfig.ini" for the extensions, the profile
// ".\NerivadeSBPLastUsed.Qnf" for the whole run, ".\temp.ini" for the last
// moments), the module sequences of the configuration-file manager, the
// display timer that hands display records to the waterfall views, and the
// shut-down: the transmitter off, the status queries answered, the socket
// layer stopped and every worker thread joined. It lives beside the
// framework's application, which main() makes first.

#include "platform/process/WindowTitleRegistry.h"
#include "subbottom/windows/CMainFrame.h"

#include <memory>
#include <optional>
#include <string>

namespace vantu {
class CWaterfallDoc;
class JpegCapture;
class NetworkLinks;
class OverallConfig;
} // namespace vantu

namespace subbottom {

class ConfigurationFileManager;
class MultiPingSubBottomSettings;
class SonarIF;
class StatusAlertManager;
class StorageManager;
class ThermalPrinterOutput;

class SubBottomTopsideApp {
public:
    static constexpr const char* Title = "Quorvane  Nerivade - Sub-Bottom 4.09";
    static constexpr const char* DocumentTitle = "Subbottom Real-Time Channel 0";
    static constexpr const char* SystemConfigFile = ".\\VantuConfig.ini";
    static constexpr const char* ScratchProfile = ".\\temp.ini";
    static constexpr int SystemVersion = 11;
    static constexpr int ExitWaitStepMs = 50;
    static constexpr int ExitWaitSteps = 60;

    // What the application drives; the defaults are the program's own.
    struct Services {
        vantu::NetworkLinks* links = nullptr;
        SonarIF* sonar = nullptr;
        ConfigurationFileManager* manager = nullptr;
        vantu::OverallConfig* config = nullptr;
        ThermalPrinterOutput* printer = nullptr;
    };

    SubBottomTopsideApp();
    explicit SubBottomTopsideApp(const Services& services);
    ~SubBottomTopsideApp();
    SubBottomTopsideApp(const SubBottomTopsideApp&) = delete;
    SubBottomTopsideApp& operator=(const SubBottomTopsideApp&) = delete;

    // The start-up; false ends the program at once (a second instance, a
    // frame that cannot be made).
    bool InitInstance();
    // After the message loop: joins what the shut-down has not.
    int ExitInstance();

    void LoadSettings();
    void SaveSettings();
    void LoadConfigurationFile(const std::string& path);
    // 1 when a file was chosen and loaded, 0 when the dialog was cancelled.
    int ChooseAndLoadConfiguration();
    void UseTemporaryProfile();
    void OpenDisplayWindows();
    // "&Save Configuration" and the first half of "E&xit / Save Settings".
    void SaveAll();
    // The common end of both exits; the frame closes after it.
    void Shutdown();
    // The display timer's body: records to the views, then the frame's update.
    void DisplayTick();

    CMainFrame* MainFrame() const { return frame_.get(); }
    vantu::CWaterfallDoc* Document() const { return document_; }
    StatusAlertManager* StatusModule() const { return status_.get(); }
    // The multi-ping extension, when the system configuration enables it.
    MultiPingSubBottomSettings* MultiPing() const { return multiPing_.get(); }
    const Services& GetServices() const { return services_; }
    bool ShutdownDone() const { return shutdown_; }
    // Commands the shut-down sent (0 when the sonar is not under control).
    int ShutdownCommands() const { return shutdownCommands_; }
    StorageManager* Recorder() const { return storage_.get(); }
    // The image capture of the displays, which the "Options" sheet drives.
    vantu::JpegCapture* Capture() const { return capture_.get(); }
    int Priority = 0;
    int TimerSource = -1;

private:
    void WireModules();
    void StopThreads();
    int StopSonar();

    Services services_;
    // The recorder and player on the data hub, made with the modules.
    std::unique_ptr<StorageManager> storage_;
    std::unique_ptr<StatusAlertManager> status_;
    std::unique_ptr<vantu::JpegCapture> capture_;
    std::unique_ptr<MultiPingSubBottomSettings> multiPing_;
    std::unique_ptr<CMainFrame> frame_;
    vantu::CWaterfallDoc* document_ = nullptr;
    std::string frameTitle_;
    // The program's title, held for the run: the frame's caption also names
    // the active display window, so a second start looks for this one.
    platform::process::WindowTitleRegistry::Entry title_;
    platform::process::WindowTitleRegistry::Entry instance_;
    int flags_ = 0;
    int keyHook_ = -1;
    bool shutdown_ = false;
    int shutdownCommands_ = 0;
    bool ownsRunningCounter_ = false;
};

// The open dialog of "&Load Configuration ...".
std::optional<std::string> ChooseSubBottomConfiguration(bool save, const std::string& initialName);

} // namespace subbottom
