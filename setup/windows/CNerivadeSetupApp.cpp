/*
 * Carries one wizard run through a single SetupState: InitInstance fills it, lends it to the frame
 * by reference and hands it to the session when the frame ends with IDOK. Exit can come in while a
 * box or the frame is showing, so it leaves a flag that InitInstance checks around the frame.
 */
#include "setup/windows/CNerivadeSetupApp.h"

#include "setup/SetupSettings.h"
#include "setup/SetupSystemTypes.h"
#include "setup/windows/CAboutDlg.h"
#include "setup/windows/CNerivadeSetupDlg.h"

#include "platform/process/MessageBox.h"
#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

namespace setup {

namespace pp = platform::process;

namespace {

// Joins the problems into one warning box, a line for each; an empty list shows nothing.
void Report(const std::vector<std::string>& problems)
{
    if (problems.empty()) return;
    std::string text;
    for (const std::string& p : problems) text += p + "\n";
    pp::MessageBox(text, "Nerivade Setup", pp::MB_OK | pp::MB_ICONWARNING);
}

}  // namespace

bool CNerivadeSetupApp::InitInstance()
{
    state_ = SetupState{};
    frameResult_ = 0;
    state_.magnetometerEnabled = 0;
    state_.auxiliaryPort = 3;
    state_.auxiliaryBaud = 9600;

    const int type = ReadSystemTypeFile(kSystemTypeFile);
    const auto files = LookUpSystemType(type);
    if (!files) {
        ConfigErrorDlg error;
        error.DoModal();
        return false;
    }
    // The file names belong to the type as read, while the frame and pages work with the effective
    // type.
    state_.systemType = EffectiveSystemType(type);
    state_.displayName = files->displayName;
    state_.defaultsFile = files->defaultsFile;
    state_.lastUsedFile = files->lastUsedFile;

    SettingsSession session(state_);
    Report(session.Begin());
    ReadSettings(state_, session.WorkingFile());
    ReadTargetSettings(state_, kTargetSettingsFile);

    CNerivadeSetupDlg frame(state_);
    // Checked before the frame for an Exit during the boxes above, and after it so that an Exit
    // outweighs an IDOK.
    frameResult_ = exiting_ ? platform::ui::IDCANCEL : frame.RunAsMainWindow();
    if (frameResult_ == platform::ui::IDOK && !exiting_) {
        Report(session.Finish(state_, kTargetSettingsFile));
    } else {
        session.Cancel();
    }
    return false;
}

void CNerivadeSetupApp::Exit()
{
    exiting_ = true;
    platform::ui::Dialog::EndAllModal();
}

}  // namespace setup
