/*
 * Handles Done, which stops early when UpdateData fails, and Cancel, which leaves the open flag
 * set.
 */
#include "mainframe/FrameDialog.h"

namespace nerivade {

void MainFrameDialog::OnOK()
{
    if (!UpdateData(true))
        return;
    Finish();
    if (clearOpenFlag_)
        clearOpenFlag_();
    EndDialog(platform::ui::IDOK);
}

void MainFrameDialog::OnCancel() { ShowWindow(platform::ui::SW_HIDE); }

}  // namespace nerivade
