#pragma once
// The tag list of the main dialog: one item per tag of the tag index, the
// tag name as text and the tag's place in the list as item data. The tag
// pictures are not drawn: each item shows its name only.

#include "core/Tags.h"
#include "platform/ui/Dialog.h"

namespace contactbook {

class CIconCombobox {
public:
    // Fills the box from the list and selects the first item; with no tags
    // the box and its label are hidden. Returns the number of items.
    int Fill(platform::ui::Dialog& dialog, int id, int labelId, const nerivade::tags& list);
};

} // namespace contactbook
