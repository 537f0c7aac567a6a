#pragma once
// The "Special Field Editor": edits one of the eight custom status fields
// at a time (description, where in the sonar data header the value lies,
// its format text, channel and switch), picking the header position by
// name from the header field table or a ready-made field from the custom
// status file. Every change is stored as it is made. Both programs' status
// bar pages open it over their own status store.

#include "core/acquisition/StatusCustomField.h"
#include "core/windows/pages/PageExchange.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace vantu {

constexpr int StatusCustomFieldCount = 8;
using StatusCustomFields = std::array<StatusCustomField, StatusCustomFieldCount>;

// Where the editor keeps the eight custom fields (the status store of the
// program showing the status line). Each store of the editor's is one
// change of the store's record.
class CustomFieldStore {
public:
    virtual ~CustomFieldStore() = default;
    virtual StatusCustomFields GetCustomFields() = 0;
    virtual void SetCustomFields(const StatusCustomFields& fields) = 0;
};

// The sonar data header's fields, by position: the value is the byte
// position, plus 1 for a 16-bit field or a word of characters (ends with a
// null label).
std::span<const PageChoice> HeaderFieldTable();

// One ready-made field of the custom status file.
struct CustomFieldPreset {
    std::int32_t Field = 0;
    std::string Format;
    std::int32_t Channel = -1;
    std::string Description;
};
// The section names of the file, at most 4000 characters of them (none when
// the file is missing).
std::vector<std::string> CustomFieldPresetNames(const std::string& file);
// A section's field: values out of range clamped, texts cut to the record.
CustomFieldPreset ReadCustomFieldPreset(const std::string& file, const std::string& section);

class SetupStatusEditSpecialDlg : public platform::ui::Dialog {
public:
    static constexpr int DialogId = 170;
    static constexpr const char* PresetFile = "./StatusCustom.ini";
    enum : int {
        IdField = 1176, IdFieldSpin = 1179, IdDescription = 1177, IdOffset = 1178, IdOffsetChoice = 1416,
        IdFormat = 1180, IdEnable = 1181, IdChannel = 1296, IdPresets = 1182, IdExpert = 1184,
    };
    static constexpr int MaxOffset = 239;

    explicit SetupStatusEditSpecialDlg(CustomFieldStore& store, platform::ui::Window* parent = nullptr,
                                       std::string presetFile = PresetFile);

    int Exchange(int toControls);
    int FieldNumber() const { return fieldNumber_; }

protected:
    bool OnInitDialog() override;

private:
    void OnSpin(int delta);
    void OnPreset();

    CustomFieldStore& store_;
    std::string presetFile_;
    std::int32_t fieldNumber_ = 0;
};

} // namespace vantu
