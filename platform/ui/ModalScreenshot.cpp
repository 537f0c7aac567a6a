/*
 * Installs a modal dialog hook that saves the first dialog it receives as an image and cancels
 * that dialog and each later one.
 */
#include "platform/ui/ModalScreenshot.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform::ui {

bool ArmModalScreenshot(const std::string& prefix, const std::string& programName)
{
    const char* file = std::getenv((prefix + "_SCREENSHOT").c_str());
    if (!file || !*file) return false;
    // Shared, so that copies of the hook see the same flag. It is set before saving, so a failed
    // save is not retried.
    auto taken = std::make_shared<bool>(false);
    Dialog::SetModalHook([path = std::string(file), programName, taken](Dialog& dialog) {
        if (!*taken) {
            *taken = true;
            const bool saved = DialogDriver(dialog).SaveScreenshot(path);
            std::printf("%s: %s %s\n", programName.c_str(),
                        saved ? "screenshot saved to" : "the screenshot could not be saved to", path.c_str());
            std::fflush(stdout);
        }
        dialog.EndDialog(IDCANCEL);
    });
    return true;
}

}  // namespace platform::ui
