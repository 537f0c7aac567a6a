#pragma once
// Taking what was typed in a tool dialog's edits: when an edit is left, and
// when the test starts (committing on every keystroke would refuse a number
// half typed).

#include "platform/ui/Dialog.h"

namespace utilities {

// Takes the values of the dialog's controls and shows them back as taken;
// false when one was refused. A refused value takes the focus back to its
// edit, which makes the edit that had it lose it: that commit is the same
// one, not another, so `busy` (the dialog's own flag, set while a commit
// runs) turns it away.
bool TakeTypedValues(platform::ui::Dialog& dialog, bool& busy);

}  // namespace utilities
