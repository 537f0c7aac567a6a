/*
 * Reads the controls into the dialog and rewrites them only on success; nested calls return false
 * immediately.
 */
#include "utilities/windows/TypedValues.h"

namespace utilities {

bool TakeTypedValues(platform::ui::Dialog& dialog, bool& busy)
{
    if (busy) return false;
    busy = true;
    const bool taken = dialog.UpdateData(true);
    if (taken) dialog.UpdateData(false);
    busy = false;
    return taken;
}

}  // namespace utilities
