#pragma once
// The tag list of the main dialog, drawn by the dialog: one item per tag of
// the tag index, the tag name as text and the tag's place in the list as
// item data; each item shows the tag's picture (the centre 20 x 20 pixels of
// its PNG in ".\Target Tags", black transparent) or, without one, a red
// cross, and the name 30 pixels in.

#include "core/Tags.h"
#include "platform/ui/Dialog.h"

namespace contactbook {

class CIconCombobox {
public:
    static constexpr int ItemHeight = 20;
    static constexpr int TextIndent = 30;
    static constexpr const char* TagFolder = ".\\Target Tags\\";

    // Fills the box from the list (which must outlive the box) and selects
    // the first item. Returns the number of items.
    // Without tags the box goes and the label `missingId` says, in its
    // place, that there is no tag index.
    int Fill(platform::ui::Dialog& dialog, int id, int labelId, int missingId, const nerivade::tags& list);
    static constexpr const char* MissingText = "No tag index:\n.\\Target Tags\\tagIndex.txt";

    // Draws one item (the owner-drawing function of the box).
    static void DrawItem(platform::ui::ComboBoxCtrl::DrawItem& item, const nerivade::tags& list);
};

} // namespace contactbook
