#include "contactbook/windows/CContactbookApp.h"

#include "contactbook/SerialTargetOutput.h"
#include "contactbook/TargetLinks.h"
#include "contactbook/windows/CContactbookDlg.h"
#include "core/LinkLog.h"
#include "core/SettingsRefusals.h"
#include "core/SettingsSection.h"
#include "platform/process/MessageBox.h"
#include "platform/profile/WindowsPath.h"
#include "platform/serial/ComPort.h"

#include <filesystem>

namespace contactbook {

namespace {
constexpr int ExitNoQueue = -10;
}

CContactbookApp::CContactbookApp(ContactbookSettings& settings)
    : settings_(settings),
      serial_{[] { NmeaOutputSettings::Instance().Start(); }, [] { NmeaOutputSettings::Instance().SaveSettings(); },
              [] { NmeaOutputSettings::Instance().Stop(); }}
{
}

CContactbookApp::~CContactbookApp() = default;

int CContactbookApp::InitInstance()
{
    nerivade::SetLinkLogProgram("contactbook");
    // One instance: two would number and write the same target files.
    if (!platform::process::WindowTitleRegistry::ClaimOnlyInstance("contactbook", instance_))
        return ExitSecondInstance;
    // The serial target output's COM number reaches its device through the
    // one map every program shares.
    platform::serial::LoadComPortMap();
    dialog_ = std::make_unique<CContactbookDlg>(settings_);
    nerivade::SettingsSetProfileFile(ProfileFile);
    nerivade::TellUnreadableSettings(ProfileFile);
    settings_.Load();
    if (settings_.TOVALD == 1) {
        // An old hold-back flag must not block the first save.
        std::error_code ec;
        std::filesystem::remove(platform::profile::NativePath(settings_.sorbaFlagFilename), ec);
        if (serial_.start)
            serial_.start();
    }
    MainPosition placement;
    placement.Load();
    dialog_->SetPlacement(placement);
    if (dialog_->Reception().Inbound() == nullptr) {
        platform::process::ExitProgram(ExitNoQueue);
        return ExitNoQueue;
    }
    TargetLinks::Instance().SetInbound(dialog_->Reception().Inbound());
    if (startLinks_) {
        const std::uint64_t linkReports = nerivade::LinkLogTotal();
        TargetLinks::CheckTopsideSettings();
        if (const std::string refused = nerivade::LinkLogBoxText(linkReports); !refused.empty())
            platform::process::NoticeBox(refused, "Link Settings",
                                          platform::process::MB_OK | platform::process::MB_ICONEXCLAMATION);
        TopsideTargetLinksStart();
        TargetCoverageServerStart();
    }
    dialog_->RunAsMainWindow();
    Shutdown();
    return 0;
}

void CContactbookApp::Shutdown()
{
    if (settings_.TOVALD == 1 && serial_.saveSettings)
        serial_.saveSettings();
    // The threads are joined, so no waits are needed between the steps.
    TopsideTargetLinksStop();
    if (settings_.TOVALD == 1 && serial_.stop)
        serial_.stop();
    TargetCoverageServerStop();
    TargetLinks::Instance().SetInbound(nullptr);
    // The program has no save dialog: a save the file system refuses is told.
    nerivade::SaveSettingsTelling(ProfileFile, [this](const std::string&) {
        settings_.Save();
        dialog_->Placement().Save();
    });
    dialog_.reset();
    instance_.Release();
}

} // namespace contactbook
