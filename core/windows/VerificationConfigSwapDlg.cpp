/*
 * Asks for consent before the sonar restarts with other arrays, and reports the answer solely
 * through DoModal's result, leaving the switch itself to the caller.
 */
#include "core/windows/VerificationConfigSwapDlg.h"

namespace nerivade {

using namespace platform::ui::tmpl;

// Keeping the current arrays is the default button, so pressing Enter straight away does not
// switch.
const platform::ui::DialogTemplate VerificationConfigSwapDlg::Template{
    422, "Sonar Array Configuration Change", 250, 110, platform::ui::DS_CAPTION | platform::ui::DS_CENTER | platform::ui::DS_TOPMOST,
    {
        Label("You have chosen to change the sonar array configuration.  This will cause sonar to restart using the "
              "newly specified configuration.  This may require you to restart Nerivade.  Please confirm that your "
              "arrays match the chosen configuration.",
              10, 8, 230, 64),
        PushButton(kSwitchButton, "Switch Sonar Arrays", 20, 84, 95, 16),
        DefPushButton(kKeepButton, "Use Current Arrays", 135, 84, 95, 16),
    }};

// The buttons carry their own ids instead of IDOK and IDCANCEL, so each needs a handler that ends
// the dialog with the matching result.
VerificationConfigSwapDlg::VerificationConfigSwapDlg(Window* parent) : Dialog(Template, parent)
{
    On(platform::ui::BN_CLICKED, kSwitchButton, &VerificationConfigSwapDlg::OnSwitch);
    On(platform::ui::BN_CLICKED, kKeepButton, &VerificationConfigSwapDlg::OnKeep);
}

} // namespace nerivade
