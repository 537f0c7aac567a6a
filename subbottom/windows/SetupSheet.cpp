/*
 * Builds the tabbed options sheet and polls its pages from one timer. The constructor completes
 * the services and then creates the pages, which are registered twice: with the base sheet in tab
 * order, and in pages_ sorted by poll step together with a callable that does the poll. A timer
 * message leads to Tick, which runs those callables under the guard of the configuration file
 * manager. The capture settings have to be loaded once before a save has any effect.
 */
#include "subbottom/windows/SetupSheet.h"

#include "core/acquisition/OverallConfig.h"
#include "core/windows/pages/CfgSonarPlinx.h"
#include "core/windows/pages/SheetTick.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/SonarIF.h"
#include "subbottom/windows/CfgCapture.h"
#include "subbottom/windows/CfgDevices.h"
#include "subbottom/windows/CfgDisplay.h"
#include "subbottom/windows/CfgPlayback.h"
#include "subbottom/windows/CfgPrinter.h"
#include "subbottom/windows/CfgSonar.h"
#include "subbottom/windows/CfgStorage.h"
#include "subbottom/windows/SetupAlert.h"
#include "subbottom/windows/SetupDisplay.h"
#include "subbottom/windows/SetupLogs.h"
#include "subbottom/windows/SetupNav.h"
#include "subbottom/windows/SetupSonar.h"
#include "subbottom/windows/SetupStatus.h"
#include "subbottom/windows/SetupTelemetry.h"

#include <algorithm>

namespace subbottom {

namespace {

// The "Plinx Options" fields of the sub-bottom subsystem.
class SonarPlinxAccess : public vantu::PlinxSettingsAccess {
public:
    explicit SonarPlinxAccess(SonarIF& sonar) : sonar_(sonar) {}
    Fields GetPlinxFields() override
    {
        const SubsystemSettings s = sonar_.GetSettings();
        Fields f;
        f.SpecialOptions = s.SpecialOptions;
        f.OverallPulsePower = s.OverallPulsePower;
        for (int i = 0; i < Channels; ++i) {
            f.ADCGain[std::size_t(i)] = static_cast<float>(s.ADCGain[std::size_t(i)]);
            f.Enable[std::size_t(i)] = s.Enable[std::size_t(i)];
        }
        f.InputChannels = s.InputChannels;
        return f;
    }
    // Starts from the current settings so that what the Plinx page does not edit survives the
    // write. Gains lose their fraction toward zero on the way back: 12.7 is stored as 12.
    void SetPlinxFields(const Fields& f) override
    {
        SubsystemSettings s = sonar_.GetSettings();
        s.SpecialOptions = f.SpecialOptions;
        s.OverallPulsePower = f.OverallPulsePower;
        for (int i = 0; i < Channels; ++i) {
            s.ADCGain[std::size_t(i)] = static_cast<std::int32_t>(f.ADCGain[std::size_t(i)]);
            s.Enable[std::size_t(i)] = f.Enable[std::size_t(i)];
        }
        s.InputChannels = f.InputChannels;
        sonar_.SetSettings(s);
    }
    int GetSettingsChangeCount() override { return sonar_.GetSettingsChangeCount(); }

private:
    SonarIF& sonar_;
};

} // namespace

// The services are completed before BuildPages runs, since that dereferences the printer without a
// test.
SetupSheet::SetupSheet(std::string caption, platform::ui::Window* parent, int firstPage, SetupPageServices services)
    : PropertySheet(std::move(caption), parent, firstPage), services_(WithProgramDefaults(std::move(services)))
{
    BuildPages();
}

SetupSheet::~SetupSheet()
{
    // The pages go with their windows, before the sheet's.
    DestroyWindow();
}

void SetupSheet::BuildPages()
{
    // Tab order (dialog; caption). A page not yet part of the program keeps
    // its line here as a comment until it comes.
    //  1 CfgSonar (157; "Sonar Control")
    Add(std::make_unique<CfgSonar>(services_), "Sonar Control", SheetStep::Sonar);
    //  2 SetupSonar (169; "Sonar Control Page 2")
    Add(std::make_unique<SetupSonar>(services_), "Sonar Control Page 2", SheetStep::Sonar2);
    //  3 CfgDisplay (159; "Display")
    Add(std::make_unique<CfgDisplay>(services_), "Display", SheetStep::Display);
    //  4 SetupDisplay (166; "Display Page 2")
    Add(std::make_unique<SetupDisplay>(services_), "Display Page 2", SheetStep::Display2);
    //  5 SetupStatus (167; "Status Bar")
    if (services_.statusModule)
        Add(std::make_unique<SetupStatus>(*services_.statusModule), "Status Bar", SheetStep::Status);
    //  6 SetupTelemetry (162; "Network")
    Add(std::make_unique<SetupTelemetry>(services_), "Network", SheetStep::Telemetry);
    //  7 SetupNav (163; "Navigation")
    Add(std::make_unique<SetupNav>(services_), "Navigation", SheetStep::Nav);
    //  8 CfgPrinter (160; "Printer")
    Add(std::make_unique<CfgPrinter>(*services_.printer), "Printer", SheetStep::Printer);
    //  9 SetupAlert (174; "Alerts")
    if (services_.statusModule)
        Add(std::make_unique<SetupAlert>(*services_.statusModule), "Alerts", SheetStep::Alert);
    // 10 SetupLogs (175; "Logs")
    Add(std::make_unique<SetupLogs>(services_), "Logs", SheetStep::Logs);
    // 11 CfgDevices (158; "Misc")
    Add(std::make_unique<CfgDevices>(services_), "Misc", SheetStep::Devices);
    // 12 CfgStorage (161; "Record")
    Add(std::make_unique<CfgStorage>(services_), "Record", SheetStep::Storage);
    // 13 CfgPlayback (184; "Playback")
    Add(std::make_unique<CfgPlayback>(services_), "Playback", SheetStep::Playback);
    // 14 CfgCapture (173; "Image Capture")
    if (services_.capture)
        Add(std::make_unique<CfgCapture>(services_, *services_.capture), "Image Capture", SheetStep::Capture);
    // 15 CfgSonarPlinx (171; "Plinx Options"), when the configuration enables it.
    if (services_.config && services_.config->PlinxDisplayEnable && services_.sonar) {
        // The page gets this object by reference and does not own it, so the sheet creates it
        // first and keeps it.
        plinxAccess_ = std::make_unique<SonarPlinxAccess>(*services_.sonar);
        Add(std::make_unique<vantu::CfgSonarPlinx>(*plinxAccess_), "Plinx Options", SheetStep::Plinx);
    }
}

template <class Page>
Page* SetupSheet::Add(std::unique_ptr<Page> page, std::string caption, SheetStep step)
{
    // Moving the unique_ptr hands over ownership but leaves the page where it is, so this pointer
    // stays valid after the move. The tick is made here, while the concrete page class is still
    // known; the entry holds just the base class.
    Page* p = page.get();
    std::function<void()> tick = vantu::SheetTickOf(p);
    AddEntry({std::move(page), step, std::move(tick)}, std::move(caption));
    return p;
}

void SetupSheet::AddStepPage(std::unique_ptr<platform::ui::PropertyPage> page, SheetStep step,
                             std::function<void()> tick)
{
    // The empty caption leaves the page with the one it already has.
    AddEntry({std::move(page), step, std::move(tick)}, {});
}

void SetupSheet::AddEntry(Entry entry, std::string caption)
{
    if (!caption.empty())
        entry.page->SetCaption(caption);
    // The base sheet gets a plain pointer while pages_ keeps ownership. The order of these calls
    // sets the tab order, whatever the step.
    AddPage(entry.page.get());
    // Keeps pages_ sorted by step, with equal steps in the order they were added. For example,
    // Sonar (8) is added first, Sonar2 (3) then goes in front of it and Display (9) goes to the
    // end, so the poll runs Sonar2, Sonar, Display.
    auto at = std::upper_bound(pages_.begin(), pages_.end(), entry.step,
                               [](SheetStep s, const Entry& e) { return s < e.step; });
    pages_.insert(at, std::move(entry));
}

void SetupSheet::LoadSettings()
{
    if (services_.loadCapture)
        services_.loadCapture(CaptureSection);
    flags_ |= SettingsLoaded;
}

void SetupSheet::SaveSettings()
{
    // Saving before a load would write capture values that were never read from the settings file
    // over the ones stored there.
    if (!(flags_ & SettingsLoaded))
        return;
    if (services_.saveCapture)
        services_.saveCapture(CaptureSection);
}

bool SetupSheet::OnInitDialog()
{
    const bool r = PropertySheet::OnInitDialog();
    SetTimer(TimerId, TimerMs);
    return r;
}

void SetupSheet::OnTimer(unsigned id)
{
    if (id == TimerId)
        Tick();
    else
        PropertySheet::OnTimer(id);
}

void SetupSheet::Tick()
{
    ConfigurationFileManager& m = *services_.manager;
    // When EnterTimer refuses, this tick polls nothing and the next timer message tries again.
    if (m.EnterTimer()) {
        // An exception skips the pages that come after the failing one in this tick; the next tick
        // starts again from the first page. It is caught here so that LeaveTimer below is still
        // reached.
        try {
            for (Entry& e : pages_)
                e.tick();
        } catch (...) {
            platform::process::MessageBox(TimerBoxText, TimerBoxTitle, platform::process::MB_OK);
        }
    }
    // Called whether or not EnterTimer agreed, so the two stay paired.
    m.LeaveTimer();
}

} // namespace subbottom
