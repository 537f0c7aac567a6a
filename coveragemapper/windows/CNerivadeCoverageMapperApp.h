#pragma once
// The coverage mapper's application object: start-up (settings, inbound
// queue, frame, links, chart, placement) and shut-down (settings saved, the
// coverage file closed, the links stopped and joined).

#include "coveragemapper/CoverageLinkTable.h"
#include "coveragemapper/CoverageMapperSettings.h"
#include "coveragemapper/CoverageStore.h"

#include "platform/process/WindowTitleRegistry.h"

#include <memory>
#include <string>

namespace nerivade {
struct MessageQueue;
}

namespace coveragemapper {

class CMainFrame;
class CMainWindow;

class CNerivadeCoverageMapperApp {
public:
    static constexpr std::uint32_t kInboundSize = 200;

    CNerivadeCoverageMapperApp();
    ~CNerivadeCoverageMapperApp();
    CNerivadeCoverageMapperApp(const CNerivadeCoverageMapperApp&) = delete;
    CNerivadeCoverageMapperApp& operator=(const CNerivadeCoverageMapperApp&) = delete;

    // False when the program cannot start (the reason has been shown).
    // startLinks false leaves the three links unstarted (tests start them).
    bool InitInstance(bool startLinks = true);
    int ExitInstance();

    CMainFrame* MainFrame() const { return frame_.get(); }
    CMainWindow* Chart() const { return chart_.get(); }
    CoverageLinkTable* Links() const { return links_.get(); }
    CoverageStore& Store() { return store_; }
    TargetList& Targets() { return targets_; }
    CoverageMapperSettings& Settings() { return settings_; }
    nerivade::MessageQueue* Inbound() const { return inbound_; }

private:
    std::string workingFolder_;
    CoverageMapperSettings settings_;
    CoverageStore store_;
    TargetList targets_;
    nerivade::MessageQueue* inbound_ = nullptr;
    std::unique_ptr<CoverageLinkTable> links_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CMainWindow> chart_;
    bool exited_ = false;
    platform::process::WindowTitleRegistry::Entry instance_;
};

} // namespace coveragemapper
