/*
 * Lays out the dialog for the case where several system types may fit and no switch is offered.
 */
#include "display/windows/VerificationChoiceDlg2.h"

namespace nerivade {

using namespace platform::ui::tmpl;

// No control has the id kSwitchButton, so the base class's handler for it has no button to serve;
// Continue ends with Cancel.
const platform::ui::DialogTemplate VerificationChoiceDlg2::Template{
    389, "System Configuration Error", 260, 112, platform::ui::DS_CAPTION | platform::ui::DS_TOPMOST,
    {
        Label(kText,
              "Nerivade has detected a system configuration error.\nThe sonar system type does not match the "
              "Nerivade system type.\nMultiple system types may be compatible with the connected sonar.\n\n"
              "Please Contact Quorvane Customer Service for Assistance.",
              10, 8, 240, 72),
        DefPushButton(kContinueButton, "Continue", 95, 88, 70, 16),
    }};

} // namespace nerivade
