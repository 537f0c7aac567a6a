/*
 * Ties the buttons of the configuration dialogs to their results: SystemCheckWindows reads OK as a
 * switch and any other result as going on unchanged.
 */
#include "display/windows/VerificationDialog.h"

namespace nerivade {

VerificationDialog::VerificationDialog(const platform::ui::DialogTemplate& dialogTemplate, Window* parent)
    : Dialog(dialogTemplate, parent) {
    On(platform::ui::BN_CLICKED, kSwitchButton, &VerificationDialog::OnSwitch);
    On(platform::ui::BN_CLICKED, kContinueButton, &VerificationDialog::OnContinue);
}

void VerificationDialog::OnSwitch() { EndDialog(platform::ui::IDOK); }

void VerificationDialog::OnContinue() { EndDialog(platform::ui::IDCANCEL); }

} // namespace nerivade
