/*
 * Fills a combo box with the tag list and paints its rows, each with a small picture beside the
 * name. Fill runs first: it either shows the missing notice and hides the box, or adds one row per
 * entry and installs DrawItem as the painter. Both work on the same tag list, linked by the entry
 * index stored as each row's item data.
 */
#include "contactbook/windows/CIconCombobox.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Pen.h"
#include "platform/draw/SystemColours.h"
#include "platform/profile/WindowsPath.h"

namespace contactbook {

int CIconCombobox::Fill(platform::ui::Dialog& dialog, int id, int labelId, int missingId, const nerivade::tags& list)
{
    platform::ui::ComboBoxCtrl box = dialog.GetComboBox(id);
    box.ResetContent();
    const auto& entries = list.Entries();
    dialog.GetDlgItem(missingId).ShowWindow(entries.empty() ? platform::ui::SW_SHOW : platform::ui::SW_HIDE);
    if (entries.empty()) {
        // The operator learns why no target can be classified.
        dialog.SetDlgItemText(missingId, MissingText);
        box.ShowWindow(platform::ui::SW_HIDE);
        return 0;
    }
    dialog.GetDlgItem(labelId).ShowWindow(platform::ui::SW_SHOW);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int at = box.InsertString(-1, entries[i].name);
        // The row carries its index into the entries, which DrawItem uses to find the icon, so
        // reordering the list calls for a new Fill.
        box.SetItemData(at, static_cast<std::intptr_t>(i));
    }
    // The painter holds the list by reference, so the list must outlive the box's use of it.
    box.SetOwnerDraw([&list](platform::ui::ComboBoxCtrl::DrawItem& item) { DrawItem(item, list); }, ItemHeight);
    box.SetCurSel(0);
    return box.GetCount();
}

void CIconCombobox::DrawItem(platform::ui::ComboBoxCtrl::DrawItem& item, const nerivade::tags& list)
{
    using namespace platform::draw;
    if (item.index < 0)
        return;
    DrawingContext& dc = item.dc;
    const Rect r = item.rect;
    dc.FillSolidRect(r, GetSysColor(item.selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(item.selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    Rect text{r.left + TextIndent, r.top, r.right, r.bottom};
    dc.DrawText(item.text, text, DT_WORDBREAK);

    bool pictured = false;
    const auto& entries = list.Entries();
    // The bounds check covers a list that has shrunk since Fill; such a row gets the red cross.
    if (item.data >= 0 && static_cast<std::size_t>(item.data) < entries.size()) {
        const nerivade::TagEntry& tag = entries[static_cast<std::size_t>(item.data)];
        if (tag.isPng == 1) {
            const Bitmap picture =
                Bitmap::LoadImageFile(platform::profile::NativePath(std::string(TagFolder) + tag.iconFile));
            if (!picture.IsNull()) {
                // The offsets take the middle of the picture: a 32 by 32 one starts at (6, 6).
                // Black pixels are left undrawn.
                dc.TransparentBlt(r.left, r.top, 20, 20, picture, (picture.Width() - 20) / 2,
                                  (picture.Height() - 20) / 2, RGB(0, 0, 0));
                pictured = true;
            }
        }
    }
    if (!pictured) {
        const Pen old = dc.SelectPen(Pen(PS_SOLID, 2, RGB(255, 0, 0)));
        dc.MoveTo(r.left + 3, r.top + 3);
        dc.LineTo(r.left + 14, r.top + 14);
        dc.MoveTo(r.left + 3, r.top + 14);
        dc.LineTo(r.left + 14, r.top + 3);
        dc.SelectPen(old);
    }
    if (item.focused)
        dc.DrawFocusRect(r);
}

} // namespace contactbook
