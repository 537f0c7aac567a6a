#pragma once
// Enter in a one-line edit commits the edit (EN_MAXTEXT) and goes no
// further: the rule of the system's pages and settings dialogs, whose
// fields take their values one by one. A dialog of a few fields and a
// default push button (a tool's "Run Test") takes Enter there as it does
// elsewhere in it: the edit commits, then the default button is pressed.

namespace platform::ui {

class Dialog;

// Once the dialog's window exists (in OnInitDialog). False without one.
bool SetEnterInEditPressesDefault(Dialog& dialog, bool on = true);

}  // namespace platform::ui
