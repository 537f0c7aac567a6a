#pragma once
// Vantu's main control window: the modeless "Status And Control" sheet with
// one tab per sonar subsystem and the recording, device, display, capture,
// printer, set-up and extension tabs. It lives for the whole run; closing
// it only hides it. Its 300 ms timer polls every page (the pages keep no
// unsaved state: each reloads when its data's change count moved) and runs
// the periodic work some pages do while hidden.
//
// The main frame makes the sheet in its start-up phase 0 (MakeControlSheet),
// opens its window in phase 2 (OpenControlSheet) and toggles it with
// "Control Panel..." (ToggleControlSheet); the displays manager keeps the
// pointer.
//
// A built-in page is added in BuildPages, in tab order, with one line that
// names its tab caption and its place in the timer's poll order:
//
//   Add(std::make_unique<CfgStorage>(), "Disk", SheetStep::Storage);

#include "platform/ui/PropertySheet.h"
#include "vantu/SonarStatusSnapshot.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
class PropertyPage;
}

namespace vantu {

class CfgGraph;
class CfgSheet;
class CfgSonar;
class CfgSonarPlinx;
class CfgSonarZov;
class NetworkLinks;
class OverallConfig;
class PlinxSettingsAccess;
class SonarIF;
class TimerReentry;

// The page of a compiled-in extension: the extension owns it and its page,
// the sheet shows the page and calls Refresh on every tick.
class CfgExtension {
public:
    virtual ~CfgExtension() = default;
    virtual platform::ui::PropertyPage* GetPage() = 0;
    virtual void Refresh(int /*reason*/, CfgSheet* /*sheet*/) {}
};

// The order in which the timer steps the built-in pages.
enum class SheetStep {
    SonarPages, Zov, Displays, Devices, Wizard, Storage, Graph, Plinx, Capture, Status, Telemetry, Nav,
    Printer, Alert, Logs, QC, LiveVideo,
};

// The sonar tabs the sheet makes, in order: the Zov page alone on system
// type 3, else one subsystem page per configured sonar (at most 4).
struct SonarTab {
    enum Kind { Subsystem, Zov } kind = Subsystem;
    int sonarIndex = 0;
    std::string caption;
};
std::vector<SonarTab> PlanSonarTabs(int systemType, int numSonars);

// What the sheet and its pages reach; null (empty) means the program's own.
struct CfgSheetServices {
    SonarIF* sonar = nullptr;
    OverallConfig* config = nullptr;
    NetworkLinks* links = nullptr;
    TimerReentry* reentry = nullptr;
    std::function<SonarStatusSnapshot()> status;
    // False makes an empty sheet for the caller's own pages.
    bool standardPages = true;
};

class CfgSheet : public platform::ui::PropertySheet {
public:
    static constexpr const char* DefaultCaption = "Status And Control";
    static constexpr unsigned TimerId = 3;
    static constexpr unsigned TimerMs = 300;
    static constexpr const char* TimerBoxText = "Windows Exception In On Timer Cfg Sheet";
    static constexpr const char* TimerBoxTitle = "Timer Exception";
    static constexpr int CaptionSearchTabs = 100;
    static constexpr int GraphAndCaptureLoaded = 2;

    using Services = CfgSheetServices;

    explicit CfgSheet(std::string caption = DefaultCaption, platform::ui::Window* parent = nullptr, int firstPage = 0,
                      Services services = {});
    ~CfgSheet() override;

    // Adds the extension's page last (phase 1 of the start-up); null is ignored.
    void AddExtensionPage(CfgExtension* extension);
    // The first of the first 100 tabs whose caption begins with `text`
    // becomes active: 1, or 0 when none matches.
    int SelectPageByCaption(std::string_view text);
    void SetTabCaption(std::string_view text, int tab) { PropertySheet::SetTabCaption(tab, text); }
    // Sections "Graph0" (the graph page) and "JpegCapture0" (the image
    // capture settings) of the current settings file: loading marks the
    // sheet loaded, and only a loaded sheet saves them.
    void LoadGraphAndCaptureSettings();
    void SaveGraphAndCaptureSettings();
    void SetFlags(int flags) { flags_ = flags; }
    int GetFlags() const { return flags_; }
    // The graph page's load and save of its section (none until it exists).
    void SetGraphSettings(std::function<void()> load, std::function<void()> save)
    {
        graphLoader_ = std::move(load);
        graphSaver_ = std::move(save);
    }

    // The timer's work: every page's periodic step and every extension's
    // Refresh, unless another periodic handler of the program is running;
    // an exception ends the tick with a box, the timer lives on.
    void Tick();

    CfgSonar* GetSonarPage(int index) const;
    CfgSonarZov* GetZovPage() const { return zov_; }
    CfgSonarPlinx* GetPlinxPage() const { return plinx_; }
    CfgGraph* GetGraphPage() const { return graph_; }
    const Services& GetServices() const { return services_; }

    // Tests: a page the sheet owns, stepped at `step` like a built-in one.
    void AddStepPage(std::unique_ptr<platform::ui::PropertyPage> page, SheetStep step, std::function<void()> tick);

protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;

private:
    struct Entry {
        std::unique_ptr<platform::ui::PropertyPage> page;
        SheetStep step;
        std::function<void()> tick;
    };

    void BuildPages();
    // A built-in page in tab order; DoIOHandler pages are polled, the others
    // refreshed.
    template <class Page>
    Page* Add(std::unique_ptr<Page> page, std::string caption, SheetStep step);
    void AddEntry(Entry entry, std::string caption);

    Services services_;
    std::vector<Entry> pages_;
    std::vector<CfgExtension*> extensions_;
    std::vector<CfgSonar*> sonarPages_;
    std::vector<platform::ui::PropertyPage*> sonarTabs_; // the same pages, as tabs
    CfgSonarZov* zov_ = nullptr;
    CfgSonarPlinx* plinx_ = nullptr;
    std::unique_ptr<PlinxSettingsAccess> plinxAccess_;
    CfgGraph* graph_ = nullptr;
    int flags_ = 0;
    std::function<void()> graphLoader_;
    std::function<void()> graphSaver_;
};

// The program's sheet: made once (phase 0, before the sheet's window) and
// kept in the displays manager; later calls return the same sheet.
CfgSheet& MakeControlSheet(const CfgSheet::Services& services = {});
// Phase 2: the sheet's window, modeless and owned by `frame`, shown (made
// once; later calls show it).
void OpenControlSheet(platform::ui::Window* frame);
// "Control Panel...": shows the sheet when hidden, hides it when shown.
void ToggleControlSheet();
// Program end, before the main frame goes.
void ReleaseControlSheet();

} // namespace vantu
