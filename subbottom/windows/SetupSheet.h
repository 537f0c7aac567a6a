#pragma once
// The sub-bottom program's control panel: the modeless "Options" sheet.
// The main frame makes it hidden at start-up and shows or hides it with
// "Control Panel..."; closing it only hides it, the pages and their state
// stay. Its 300 ms timer polls every page (each reloads when the change
// count of its data moved), and some pages do work there even while hidden.
//
// A page is added in BuildPages, in tab order, with one line naming its
// caption and its place in the timer's poll order:
//
//   Add(std::make_unique<CfgStorage>(services_), "Record", SheetStep::Storage);

#include "platform/ui/PropertySheet.h"
#include "subbottom/windows/SetupPageServices.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
class PropertyPage;
}

namespace vantu {
class CfgSonarPlinx;
class PlinxSettingsAccess;
} // namespace vantu

namespace subbottom {

// The order in which the timer polls the pages.
enum class SheetStep {
    Status, Telemetry, Nav, Sonar2, Display2, Printer, Alert, Logs, Sonar, Display, Devices, Storage, Playback,
    Plinx, Capture,
};

class SetupSheet : public platform::ui::PropertySheet {
public:
    static constexpr const char* DefaultCaption = "Options";
    static constexpr unsigned TimerId = 3;
    static constexpr unsigned TimerMs = 300;
    static constexpr const char* TimerBoxText = "Windows Exception In On Timer Setup Sheet";
    static constexpr const char* TimerBoxTitle = "Timer Exception";
    static constexpr const char* CaptureSection = "JpegCapture0";
    static constexpr int SettingsLoaded = 2;

    explicit SetupSheet(std::string caption = DefaultCaption, platform::ui::Window* parent = nullptr,
                        int firstPage = 0, SetupPageServices services = {});
    ~SetupSheet() override;

    // The image capture settings of the current settings file; loading marks
    // the sheet loaded, and only a loaded sheet saves them.
    void LoadSettings();
    void SaveSettings();
    int GetFlags() const { return flags_; }

    // The timer's work: every page's poll in poll order, unless another
    // timer body of the program is running; an exception ends the tick with
    // one box, the timer lives on.
    void Tick();

    const SetupPageServices& GetServices() const { return services_; }
    // The sheet's page of that class, or null.
    template <class Page>
    Page* FindPage() const
    {
        for (const Entry& e : pages_)
            if (auto* p = dynamic_cast<Page*>(e.page.get()))
                return p;
        return nullptr;
    }

    // Tests: a page the sheet owns, polled at `step` like a built-in one.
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
    template <class Page>
    Page* Add(std::unique_ptr<Page> page, std::string caption, SheetStep step);
    void AddEntry(Entry entry, std::string caption);

    SetupPageServices services_;
    std::vector<Entry> pages_; // in poll order
    std::unique_ptr<vantu::PlinxSettingsAccess> plinxAccess_;
    int flags_ = 0;
};

} // namespace subbottom
