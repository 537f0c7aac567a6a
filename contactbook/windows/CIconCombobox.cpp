#include "contactbook/windows/CIconCombobox.h"

namespace contactbook {

int CIconCombobox::Fill(platform::ui::Dialog& dialog, int id, int labelId, const nerivade::tags& list)
{
    platform::ui::ComboBoxCtrl box = dialog.GetComboBox(id);
    box.ResetContent();
    const auto& entries = list.Entries();
    if (entries.empty()) {
        box.ShowWindow(platform::ui::SW_HIDE);
        dialog.GetDlgItem(labelId).ShowWindow(platform::ui::SW_HIDE);
        return 0;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int at = box.InsertString(-1, entries[i].name);
        box.SetItemData(at, static_cast<std::intptr_t>(i));
    }
    box.SetCurSel(0);
    return box.GetCount();
}

} // namespace contactbook
