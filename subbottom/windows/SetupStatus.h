#pragma once
// "Status Bar": what the main frame's status lines show (the sub-bottom
// items, navigation and sensor readouts, the eight custom fields), their
// font size and number, and where the shown time comes from. The custom
// fields themselves are edited in the special field editor, which stores
// through the status module like the page.

#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/SetupStatusEditSpecialDlg.h"
#include "platform/ui/PropertyPage.h"

#include <array>
#include <string>

namespace subbottom {

class StatusAlertManager;

// The editor's view of the status module: each edit stores the module's
// status settings with the new custom fields.
class StatusModuleFields : public vantu::CustomFieldStore {
public:
    explicit StatusModuleFields(StatusAlertManager& status) : status_(status) {}
    vantu::StatusCustomFields GetCustomFields() override;
    void SetCustomFields(const vantu::StatusCustomFields& fields) override;

private:
    StatusAlertManager& status_;
};

class SetupStatus : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdSbPing = 1112, IdSbGain = 1118, IdSbSignal = 1115, IdSbPulseId = 1128, IdPulseInfo = 1132,
        IdKp = 1440, IdLatLong = 1100, IdCourseSpeed = 1102, IdTime = 1111, IdPitchRoll = 1101, IdMark = 1125,
        IdAnnotation = 1129, IdOverflow = 1103, IdSample = 1124, IdDepth = 1123, IdPressure = 1126,
        IdDepthEstimate = 1127, IdTemperature = 1297, IdReflectionCoef = 1014, IdSsblPosition = 1104,
        IdFontSize = 1130, IdStatusLines = 1131, IdTimeSource = 1436, IdEditFields = 1175,
    };
    // Custom field 0 .. 7; the first four are hidden while their
    // description is empty.
    static constexpr std::array<int, vantu::StatusCustomFieldCount> CustomIds{1107, 1108, 1109, 1110,
                                                                               1119, 1120, 1121, 1122};

    explicit SetupStatus(StatusAlertManager& status,
                         std::string presetFile = vantu::SetupStatusEditSpecialDlg::PresetFile);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    void CaptionCustomFields();
    void EditCustomFields();

    StatusAlertManager& status_;
    StatusModuleFields fields_;
    std::string presetFile_;
};

} // namespace subbottom
