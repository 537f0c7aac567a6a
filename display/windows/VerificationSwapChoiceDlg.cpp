/*
 * Lays out the dialog that warns that the system will not operate correctly without a change and
 * offers to switch the system type.
 */
#include "display/windows/VerificationSwapChoiceDlg.h"

namespace nerivade {

using namespace platform::ui::tmpl;

// The message is split over two labels and only the first has the id kText, so a lookup by kText
// reaches the warning but not the question. The second label pushes the buttons down to 126, hence
// the height of 150.
const platform::ui::DialogTemplate VerificationSwapChoiceDlg::Template{
    421, "System Configuration Error", 260, 150, platform::ui::DS_CAPTION | platform::ui::DS_TOPMOST,
    {
        Label(kText,
              "Nerivade has detected a system configuration error.\nThe sonar system type does not match the "
              "Nerivade system type.\nYour system will not operate correctly without changing either the sonar "
              "configuration or the Nerivade system type.\n",
              10, 8, 240, 64),
        Label("Nerivade has identified an available system type compatible with the connected sonar.\n\n"
              "Would you like Nerivade to switch System Types?",
              10, 76, 240, 40),
        DefPushButton(kSwitchButton, "Switch System Types", 20, 126, 100, 16),
        PushButton(kContinueButton, "Continue - Not Recommended", 130, 126, 110, 16),
    }};

} // namespace nerivade
