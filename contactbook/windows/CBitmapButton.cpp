/*
 * Gives a dialog's button its four pictures and fits it to them, leaving the control untouched
 * when the window or the up picture is missing.
 */
#include "contactbook/windows/CBitmapButton.h"

#include "platform/ui/Resources.h"

namespace contactbook {

bool CBitmapButton::AutoLoad(platform::ui::Dialog& dialog, int id, int up, int down, int focus, int disabled)
{
    id_ = id;
    platform::ui::ButtonCtrl button = dialog.GetButton(id);
    if (!dialog.HasWindow() || !platform::ui::HasImage(up))
        return false;
    button.SetBitmaps(up, down, focus, disabled);
    button.SizeToContent();
    button.EnableWindow(true);
    return true;
}

} // namespace contactbook
