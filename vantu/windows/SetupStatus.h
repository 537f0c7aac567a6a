#pragma once
// The "Status Bar" tab: which readouts the status display shows, its lines
// and font size, and the eight custom fields (switched here, edited in the
// special field editor).

#include "vantu/StatusSettingsStore.h"
#include "core/windows/pages/SetupStatusEditSpecialDlg.h"
#include "vantu/windows/pages/SetupPage.h"

#include <array>

namespace vantu {

// The editor's view of the program's status store: its edits go into the
// custom block, each raising the block's change count.
class StatusStoreFields : public CustomFieldStore {
public:
    explicit StatusStoreFields(StatusSettingsStore& store) : store_(store) {}
    StatusCustomFields GetCustomFields() override { return store_.GetCustomFields().Custom; }
    void SetCustomFields(const StatusCustomFields& fields) override
    {
        StatusCustomBlock block = store_.GetCustomFields();
        block.Custom = fields;
        ++block.ChangeCount;
        store_.SetCustomFields(block);
    }

private:
    StatusSettingsStore& store_;
};

class SetupStatus : public SetupPage {
public:
    enum : int { IdLines = 1131, IdFontSize = 1130, IdEditFields = 1175 };
    static constexpr std::array<int, StatusCustomBlock::Fields> CustomIds{1107, 1108, 1109, 1110,
                                                                          1119, 1120, 1121, 1122};
    struct Readout {
        int id;
        int bit;
        const char* label;
    };
    static const Readout Readouts[];

    explicit SetupStatus(StatusSettingsStore& store = StatusSettingsStore::Instance(),
                         std::string presetFile = SetupStatusEditSpecialDlg::PresetFile);
    int Exchange(int toControls) override;
    // Each custom check box shows its description; none hides it.
    void CaptionCustomFields();

protected:
    bool OnInitDialog() override;
    int OwnerChangeCount() override { return store_.GetCustomFields().ChangeCount; }

private:
    void EditCustomFields();

    StatusSettingsStore& store_;
    StatusStoreFields fields_;
    std::string presetFile_;
};

} // namespace vantu
