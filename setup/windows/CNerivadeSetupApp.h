#pragma once
// NerivadeSetup's application object: reads the system type, prepares the
// type's settings files (SettingsSession), reads the values the pages edit,
// runs the wizard frame and, on Finish, writes them; on Cancel the
// operator's last-used file stays as it was. Files are named relative to the
// working directory.

#include "setup/SetupState.h"

namespace setup {

class CNerivadeSetupApp {
public:
    // The whole run; returns false (the program ends after it).
    bool InitInstance();
    // The program's exit (SIGTERM, SIGINT), on the user-interface thread:
    // the wizard ends as cancelled (the operator's last-used file stays as
    // it was), whichever of its windows or boxes is showing, and a wizard
    // not yet shown never shows.
    void Exit();

    const SetupState& State() const { return state_; }
    // How the frame ended (IDOK on Finish), 0 when it did not run.
    int FrameResult() const { return frameResult_; }

private:
    SetupState state_;
    int frameResult_ = 0;
    bool exiting_ = false;
};

}  // namespace setup
