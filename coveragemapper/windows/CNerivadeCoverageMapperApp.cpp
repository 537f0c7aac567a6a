/*
 * Brings the coverage mapper up and takes it down again. InitInstance claims the single-instance
 * entry, then makes the inbound queue, the frame, the links and the chart in that order, since the
 * later ones are built on the earlier ones; a step that fails returns false. The links and the
 * chart are given the same queue, and the frame and the chart the same settings, store and target
 * list. ExitInstance stops the links before it takes the rest apart.
 */
#include "coveragemapper/windows/CNerivadeCoverageMapperApp.h"

#include "core/LinkLog.h"
#include "core/MessageQueue.h"
#include "core/SettingsRefusals.h"
#include "core/SettingsSection.h"
#include "coveragemapper/windows/CMainFrame.h"
#include "coveragemapper/windows/CMainWindow.h"
#include "coveragemapper/windows/CoverageMapperResources.h"
#include "platform/process/MessageBox.h"

#include <filesystem>

namespace coveragemapper {

namespace {
constexpr int kExitNoQueue = -1;
constexpr int kExitNoResources = -10;
constexpr int kExitNoFrame = -3;
} // namespace

CNerivadeCoverageMapperApp::CNerivadeCoverageMapperApp() = default;

CNerivadeCoverageMapperApp::~CNerivadeCoverageMapperApp()
{
    // Covers an object dropped without an explicit ExitInstance; after one, exited_ is set and
    // nothing runs twice.
    if (!exited_)
        ExitInstance();
}

bool CNerivadeCoverageMapperApp::InitInstance(bool startLinks)
{
    nerivade::SetLinkLogProgram("NerivadeCoverageMapper");
    // One instance: two would write one coverage file and one settings file.
    if (!platform::process::WindowTitleRegistry::ClaimOnlyInstance("NerivadeCoverageMapper", instance_))
        return false;
    // With an error code a folder that cannot be read gives an empty path instead of an exception,
    // and ExitInstance then leaves the current folder alone.
    std::error_code ec;
    workingFolder_ = std::filesystem::current_path(ec).string();
    nerivade::SettingsSetProfileFile(CoverageMapperSettings::kProfile);
    nerivade::TellUnreadableSettings(CoverageMapperSettings::kProfile);
    RegisterCoverageMapperResources();

    inbound_ = nerivade::MessageQueueCreate(1, kInboundSize);
    if (inbound_ == nullptr) {
        platform::process::ExitProgram(kExitNoQueue);
        return false;
    }
    settings_.Load();

    frame_ = std::make_unique<CMainFrame>(settings_, store_, targets_);
    if (!frame_->LoadFrame(kFrameResource)) {
        platform::process::MessageBoxThenExit("Can't Load Resources", "Resource Error",
                                              platform::process::MB_OK | platform::process::MB_ICONERROR,
                                              kExitNoResources);
        return false;
    }
    links_ = std::make_unique<CoverageLinkTable>(inbound_);
    // The total is read before Start so that the box text can be limited to what the links report
    // from here on.
    const std::uint64_t linkReports = nerivade::LinkLogTotal();
    if (startLinks)
        links_->Start();
    if (const std::string refused = nerivade::LinkLogBoxText(linkReports); !refused.empty())
        platform::process::NoticeBox(refused, "Link Settings",
                                      platform::process::MB_OK | platform::process::MB_ICONEXCLAMATION);

    chart_ = std::make_unique<CMainWindow>(settings_, store_, targets_, inbound_);
    // The lambda keeps a bare pointer to the link table. ExitInstance destroys the chart before
    // links_, so the pointer outlives its user.
    chart_->Chart().SetPost([links = links_.get()](nerivade::SonarMessage* m) { return links->TargetLinkPost(m); });
    if (!chart_->CreateChart(frame_.get())) {
        platform::process::MessageBoxThenExit("Frame Creation Error", "System Error",
                                              platform::process::MB_OK | platform::process::MB_ICONERROR,
                                              kExitNoFrame);
        return false;
    }
    frame_->ShowAtStart();
    return true;
}

int CNerivadeCoverageMapperApp::ExitInstance()
{
    if (exited_)
        return 0;
    exited_ = true;
    std::error_code ec;
    if (!workingFolder_.empty())
        std::filesystem::current_path(workingFolder_, ec);
    settings_.Save();
    // The links end first, so nothing more arrives while the store closes.
    if (links_)
        links_->StopThreads();
    chart_.reset();
    if (frame_ && frame_->HasWindow())
        frame_->DestroyWindow();
    frame_.reset();
    store_.Clear();
    targets_.Clear();
    if (inbound_ != nullptr) {
        // The queue is drained and freed only after the link threads have stopped and the chart is
        // gone, so neither can still be using it.
        DrainInbound(inbound_);
        nerivade::MessageQueueFree(inbound_);
        inbound_ = nullptr;
    }
    links_.reset();
    instance_.Release();
    return 0;
}

} // namespace coveragemapper
