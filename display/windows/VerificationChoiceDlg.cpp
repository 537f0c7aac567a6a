/*
 * Lays out the dialog that offers a switch to a compatible system type that was found.
 */
#include "display/windows/VerificationChoiceDlg.h"

namespace nerivade {

using namespace platform::ui::tmpl;

// RunDialog picks this class by the id 388. The button ids are the ones the base class handles, so
// the default button ends with OK and leads to a switch.
const platform::ui::DialogTemplate VerificationChoiceDlg::Template{
    388, "System Configuration Error", 260, 112, platform::ui::DS_CAPTION | platform::ui::DS_TOPMOST,
    {
        Label(kText,
              "Nerivade has detected a system configuration error.\nThe sonar system type does not match the "
              "Nerivade system type.\nNerivade has identified an available system type compatible with the "
              "connected sonar.\n\nWould you like Nerivade to switch System Types?",
              10, 8, 240, 72),
        DefPushButton(kSwitchButton, "Switch System Types", 20, 88, 100, 16),
        PushButton(kContinueButton, "Continue - Not Recommended", 130, 88, 110, 16),
    }};

} // namespace nerivade
