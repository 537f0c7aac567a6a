#pragma once

#include "display/DisplayServices.h"

namespace nerivade {

// The operator's side of the system configuration check: the three dialogs
// and the stop-icon reports. Called from the data hub's thread; the dialog
// runs on the user-interface thread while the caller waits for the answer.
class SystemCheckWindows : public SystemCheckPrompter {
public:
    Choice AskVerification(int dialogId) override;
    void Report(const std::string& text, const std::string& title) override;

    // The dialog itself, on the user-interface thread.
    static Choice RunDialog(int dialogId);
};

} // namespace nerivade
