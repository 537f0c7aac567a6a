#pragma once
// A push button showing four pictures (up, pressed, with the focus,
// disabled) from the program's image resources, sized to its picture.

#include "platform/ui/Dialog.h"

namespace contactbook {

class CBitmapButton {
public:
    // Binds the button of the dialog to its pictures; false when the dialog
    // has no such button or the up picture is missing.
    bool AutoLoad(platform::ui::Dialog& dialog, int id, int up, int down, int focus, int disabled);
    int Id() const { return id_; }

private:
    int id_ = 0;
};

} // namespace contactbook
