/*
 * Builds the control sheet's tabs, owns the built-in pages and drives them from one timer. The
 * constructor fills missing services with the program's own and then builds the pages, each added
 * with a caption and a step. Calls to Add fix the tab order, while the step fixes the place in
 * `pages_`, the order in which Tick runs them. Extension pages are shown and refreshed but stay
 * with their extensions. The free functions at the end manage the one program-wide sheet, which
 * the displays manager also points to.
 */
#include "vantu/windows/CfgSheet.h"

#include "platform/process/MessageBox.h"
#include "platform/ui/PropertyPage.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/DisplaysManager.h"
#include "vantu/GeneralSettings.h"
#include "vantu/CaptureWiring.h"
#include "vantu/LiveVideo.h"
#include "core/acquisition/MessageLog.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/StorageSettings.h"
#include "vantu/windows/CfgCapture.h"
#include "vantu/windows/CfgGraph.h"
#include "vantu/windows/CfgPrinter.h"
#include "vantu/windows/DisplayReadout.h"
#include "vantu/windows/SetupAlert.h"
#include "vantu/windows/SetupLogs.h"
#include "vantu/windows/SetupNav.h"
#include "vantu/windows/SetupQC.h"
#include "vantu/windows/SetupStatus.h"
#include "vantu/windows/SetupTelemetry.h"
#include "vantu/windows/SetupWizard.h"
#include "vantu/windows/pages/CfgDevices.h"
#include "vantu/windows/pages/CfgDisplay.h"
#include "vantu/windows/pages/CfgSonar.h"
#include "core/windows/pages/CfgSonarPlinx.h"
#include "vantu/windows/pages/PlinxSettingsAccess.h"
#include "vantu/windows/pages/CfgSonarZov.h"
#include "vantu/windows/pages/CfgStorage.h"
#include "core/windows/pages/SheetTick.h"

#include <algorithm>

namespace vantu {

namespace {

constexpr int kMaxSonarPages = 4;

// Captions of the subsystem tabs (string table 59151 … 59153, 161; index 0
// 59161 on DYL systems and 59162 on SB Plinx systems).
std::string SonarCaption(int index, int systemType)
{
    switch (index) {
    case 0:
        return systemType == OverallConfig::TypeDYL ? "DYL" : systemType == OverallConfig::TypeSBPlinx ? "SBPlinx" : "SB";
    case 1:
        return "SSL";
    case 2:
        return "SSH";
    default:
        return "XTRA SONAR";
    }
}

// Works on its own copy, so the caller's struct stays as it was. Later code dereferences these
// pointers unchecked and depends on this having run first.
CfgSheet::Services WithDefaults(CfgSheet::Services s)
{
    if (!s.sonar)
        s.sonar = &SonarIF::Instance();
    if (!s.config)
        s.config = &OverallConfig::Instance();
    if (!s.links)
        s.links = &NetworkLinks::Instance();
    if (!s.reentry)
        s.reentry = &TimerReentry::Program();
    if (!s.status)
        s.status = [] { return StatusSettingsStore::Instance().GetStatusSnapshot(); };
    return s;
}

StoragePageServices StoragePages(const CfgSheet::Services& s)
{
    // The function captures the pointer and not `s`, so it does not depend on the reference after
    // this call; the links object must outlive the page.
    NetworkLinks* links = s.links;
    return {&StorageSettingsStore::Instance(), s.sonar, [links] { return links->DataHub().GetQueueCount(); },
            [] { return DisplayParameterStore::Instance().GetQueueLength(); }, {}};
}

DisplayPageServices DisplayPages()
{
    return {&DisplayParameterStore::Instance(), &DisplaysManager::Instance(), [](int display) -> const SonarDataCache* {
                // The document is looked up on each call, so the page follows document 0 when it
                // comes or goes, and gets null while there is none.
                DisplayDocument* document = DisplaysManager::Instance().GetDocument(0);
                return document ? document->GetDisplayCache(display) : nullptr;
            }};
}

DevicePageServices DevicePages(const CfgSheet::Services& s)
{
    return {&GeneralSettings::Instance(), s.sonar, s.links, s.status, [] { return DisplayReadout::Instance().Line0(); }};
}

// The sheet is held in a function-local static so that ReleaseControlSheet can destroy it at a
// chosen moment instead of at static destruction.
std::unique_ptr<CfgSheet>& ProgramSheet()
{
    static std::unique_ptr<CfgSheet> sheet;
    return sheet;
}

// The network page on the sheet's links, its latencies from the status.
SetupTelemetry::Services NetworkPageServices(const CfgSheet::Services& services)
{
    SetupTelemetry::Services s;
    s.links = services.links;
    // The status function is copied into the lambda, which takes a fresh snapshot on each call and
    // returns at most 11 latencies, fewer if the snapshot holds fewer.
    s.latencies = [status = services.status] {
        const SonarStatusSnapshot snapshot = status();
        std::vector<int> ms;
        for (std::size_t i = 0; i < 11 && i < snapshot.LatencyMs.size(); ++i)
            ms.push_back(snapshot.LatencyMs[i]);
        return ms;
    };
    return s;
}

void OpenSheet(CfgSheet& sheet, platform::ui::Window* frame)
{
    if (!sheet.HasWindow())
        sheet.Create(frame);
    sheet.ShowWindow(platform::ui::SW_SHOW);
}

} // namespace

// On a Zov system the sonar count is ignored. Otherwise it is clamped to 0 … 4: a count of 6 on an
// ordinary system gives "SB", "SSL", "SSH" and "XTRA SONAR", and a negative count gives no tab.
std::vector<SonarTab> PlanSonarTabs(int systemType, int numSonars)
{
    if (systemType == OverallConfig::TypeZov)
        return {{SonarTab::Zov, 0, "ZovControl"}};
    std::vector<SonarTab> tabs;
    for (int i = 0; i < std::clamp(numSonars, 0, kMaxSonarPages); ++i)
        tabs.push_back({SonarTab::Subsystem, i, SonarCaption(i, systemType)});
    return tabs;
}

CfgSheet::CfgSheet(std::string caption, platform::ui::Window* parent, int firstPage, Services services)
    : PropertySheet(std::move(caption), parent, firstPage), services_(WithDefaults(std::move(services)))
{
    if (services_.standardPages)
        BuildPages();
}

// The destructor body runs before any member is destroyed, so the page objects in `pages_` still
// exist while the window is taken down.
CfgSheet::~CfgSheet()
{
    // The pages go with their windows, before the sheet's.
    DestroyWindow();
}

void CfgSheet::BuildPages()
{
    // Tab order. A page that is not part of the program yet is left out;
    // its line goes in its place below.
    // 1. "Wizard" (SetupWizard), 2. "Disk" (CfgStorage).
    Add(std::make_unique<SetupWizard>(SetupWizard::Services{
            [this](std::string_view text) { return SelectPageByCaption(text); }, services_.sonar, nullptr, nullptr}),
        "Wizard", SheetStep::Wizard);
    Add(std::make_unique<CfgStorage>(StoragePages(services_)), "Disk", SheetStep::Storage);
    // 3. The sonar pages.
    const SonarPageServices sonarServices{services_.sonar, services_.config, services_.links, services_.status};
    for (const SonarTab& tab : PlanSonarTabs(services_.config->ConfigurationType, services_.sonar->GetNumSonars())) {
        if (tab.kind == SonarTab::Zov) {
            zov_ = Add(std::make_unique<CfgSonarZov>(sonarServices), tab.caption, SheetStep::Zov);
        } else {
            CfgSonar* page = Add(std::make_unique<CfgSonar>(sonarServices, tab.sonarIndex), tab.caption, SheetStep::SonarPages);
            // Both lists get the same page at the same index. On a Zov system they stay empty, so
            // GetSonarPage returns null and OnInitDialog renames nothing.
            sonarPages_.push_back(page);
            sonarTabs_.push_back(page);
        }
    }
    // 4. "Plinx Options" when the configuration enables it.
    if (services_.config->PlinxDisplayEnable) {
        // Made before the page, whose constructor takes a reference to it.
        plinxAccess_ = std::make_unique<SonarIFPlinxAccess>(*services_.sonar);
        plinx_ = Add(std::make_unique<CfgSonarPlinx>(*plinxAccess_), "Plinx Options", SheetStep::Plinx);
    }
    // 5. "Alerts" (SetupAlert), "Live Video" (SetupLiveVideo).
    Add(std::make_unique<SetupAlert>(), "Alerts", SheetStep::Alert);
    Add(std::make_unique<SetupLiveVideo>(LiveVideoManager::Instance()), "Live Video", SheetStep::LiveVideo);
    // 6. The display pages "D0" … "D9" (CfgDisplay), one per display in use.
    for (int i = 0; i < std::min(DisplayParameterStore::Instance().GetDisplayCount(), DisplayParameterStore::RecordCount); ++i)
        Add(std::make_unique<CfgDisplay>(DisplayPages(), i), "D" + std::to_string(i), SheetStep::Displays);
    // 7. "Misc" (CfgDevices), "Graph" (CfgGraph), "Capture" (CfgCapture).
    Add(std::make_unique<CfgDevices>(DevicePages(services_)), "Misc", SheetStep::Devices);
    graph_ = Add(std::make_unique<CfgGraph>(*services_.sonar, services_.links->DataHub()), "Graph", SheetStep::Graph);
    Add(std::make_unique<CfgCapture>(), "Capture", SheetStep::Capture);
    // 8. "Status Bar" (SetupStatus), "Network" (SetupTelemetry), "Nav" (SetupNav).
    Add(std::make_unique<SetupStatus>(), "Status Bar", SheetStep::Status);
    Add(std::make_unique<SetupTelemetry>(NetworkPageServices(services_)), "Network", SheetStep::Telemetry);
    Add(std::make_unique<SetupNav>(), "Nav", SheetStep::Nav);
    // 9. "Printer" (CfgPrinter).
    Add(std::make_unique<CfgPrinter>(), "Printer", SheetStep::Printer);
    // 10. "Logs" (SetupLogs), "QC" (SetupQC).
    Add(std::make_unique<SetupLogs>(MessageLog::Instance()), "Logs", SheetStep::Logs);
    Add(std::make_unique<SetupQC>(*services_.sonar, *services_.links), "QC", SheetStep::QC);
    // Extension pages come last (AddExtensionPage).
}

template <class Page>
Page* CfgSheet::Add(std::unique_ptr<Page> page, std::string caption, SheetStep step)
{
    Page* p = page.get();
    // The step function is made here, while the concrete page type is still known; the entry keeps
    // only a PropertyPage pointer. `p` was taken before the move and stays valid, because moving
    // the owner does not move the page.
    std::function<void()> tick = SheetTickOf(p);
    AddEntry({std::move(page), step, std::move(tick)}, std::move(caption));
    return p;
}

// The empty caption leaves the page's own title in place. `tick` must hold a function: Tick calls
// it unchecked, and an empty one throws and cuts the tick short.
void CfgSheet::AddStepPage(std::unique_ptr<platform::ui::PropertyPage> page, SheetStep step, std::function<void()> tick)
{
    AddEntry({std::move(page), step, std::move(tick)}, {});
}

// Tab order is the order of these calls; poll order comes from the step. The wizard is added
// first, yet the sonar pages added later go in front of it because SonarPages ranks lower. The
// upper bound puts an equal step behind those already there, so D1 is polled after D0.
void CfgSheet::AddEntry(Entry entry, std::string caption)
{
    if (!caption.empty())
        entry.page->SetCaption(caption);
    AddPage(entry.page.get());
    // Kept in poll order; pages of one step in tab order.
    auto at = std::upper_bound(pages_.begin(), pages_.end(), entry.step,
                               [](SheetStep s, const Entry& e) { return s < e.step; });
    pages_.insert(at, std::move(entry));
}

CfgSonar* CfgSheet::GetSonarPage(int index) const
{
    return index >= 0 && index < int(sonarPages_.size()) ? sonarPages_[std::size_t(index)] : nullptr;
}

void CfgSheet::AddExtensionPage(CfgExtension* extension)
{
    if (!extension)
        return;
    // Kept even when the extension has no page, so Refresh still reaches it. The page does not
    // enter `pages_`, which would make the sheet its owner.
    extensions_.push_back(extension);
    if (platform::ui::PropertyPage* page = extension->GetPage())
        AddPage(page);
}

int CfgSheet::SelectPageByCaption(std::string_view text)
{
    const int n = std::min(GetPageCount(), CaptionSearchTabs);
    for (int i = 0; i < n; ++i) {
        const std::string caption = GetTabCaption(i);
        // A case-sensitive prefix test in tab order: "D" finds "Disk" before "D0", and an empty
        // text matches the first tab. A caption shorter than `text` cannot match.
        if (caption.compare(0, text.size(), text) == 0) {
            SetActivePage(i);
            return 1;
        }
    }
    return 0;
}

void CfgSheet::LoadGraphAndCaptureSettings()
{
    // A loader set through SetGraphSettings replaces the graph page's own; the two never both run.
    if (graphLoader_)
        graphLoader_();
    else if (graph_)
        graph_->LoadSettings(CfgGraph::Section);
    VantuCapture().Load("JpegCapture0");
    // Set last, so a load that throws leaves the sheet unmarked. Other flag bits are kept.
    flags_ |= GraphAndCaptureLoaded;
}

void CfgSheet::SaveGraphAndCaptureSettings()
{
    // Without this test, a sheet that never loaded would write its initial values over the stored
    // sections.
    if (!(flags_ & GraphAndCaptureLoaded))
        return;
    if (graphSaver_)
        graphSaver_();
    else if (graph_)
        graph_->SaveSettings(CfgGraph::Section);
    VantuCapture().Save("JpegCapture0");
}

bool CfgSheet::OnInitDialog()
{
    // The count is limited by the size of the SonarName array here and by the number of tabs in
    // the loop, since there can be more configured sonars than subsystem tabs.
    const bool r = PropertySheet::OnInitDialog();
    // A configured sonar name replaces its subsystem tab's caption.
    const int n = std::min(services_.sonar->GetNumSonars(), OverallConfig::Sonars);
    for (int j = 0; j < n; ++j) {
        const std::string& name = services_.config->SonarName[std::size_t(j)];
        if (j < int(sonarTabs_.size()) && !name.empty())
            PropertySheet::SetTabCaption(GetPageIndex(sonarTabs_[std::size_t(j)]), name);
    }
    SetTimer(TimerId, TimerMs);
    return r;
}

void CfgSheet::OnTimer(unsigned id)
{
    if (id == TimerId)
        Tick();
    else
        PropertySheet::OnTimer(id);
}

void CfgSheet::Tick()
{
    // Declared outside the try block so that it is still held while the exception box is open; a
    // tick arriving in that time returns at once and cannot stack a second box.
    TimerReentry::Guard guard(*services_.reentry);
    if (!guard.Entered())
        return;
    try {
        // An exception from one page ends the whole pass: pages later in poll order and the
        // extensions miss this tick, and the next one starts again from the front.
        for (Entry& e : pages_)
            e.tick();
        for (CfgExtension* extension : extensions_)
            extension->Refresh(0, this);
    } catch (...) {
        platform::process::MessageBox(TimerBoxText, TimerBoxTitle, platform::process::MB_OK);
    }
}

// `services` counts only on the call that makes the sheet; later calls ignore it.
CfgSheet& MakeControlSheet(const CfgSheet::Services& services)
{
    std::unique_ptr<CfgSheet>& sheet = ProgramSheet();
    if (!sheet) {
        sheet = std::make_unique<CfgSheet>(CfgSheet::DefaultCaption, nullptr, 0, services);
        DisplaysManager::Instance().SetCfgSheet(sheet.get());
    }
    return *sheet;
}

void OpenControlSheet(platform::ui::Window* frame)
{
    // The manager's pointer comes first, so a sheet registered there is used before a new one is
    // made.
    CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
    OpenSheet(sheet ? *sheet : MakeControlSheet(), frame);
}

void ToggleControlSheet()
{
    CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
    if (!sheet)
        return;
    // A sheet made but never opened has no window to toggle, so it is created and shown under its
    // stored owner.
    if (!sheet->HasWindow())
        OpenSheet(*sheet, sheet->GetOwner());
    else
        sheet->ShowWindow(sheet->IsWindowVisible() ? platform::ui::SW_HIDE : platform::ui::SW_SHOW);
}

void ReleaseControlSheet()
{
    // The shared pointer is cleared before the sheet is destroyed, so code that asks the manager
    // during the teardown gets null and not a dying sheet.
    DisplaysManager::Instance().SetCfgSheet(nullptr);
    ProgramSheet().reset();
}

} // namespace vantu
