#pragma once
// The "Wizard" tab, first of the "Status And Control" sheet: buttons that
// walk the operator through common tasks by changing settings and bringing
// tabs to the front on the operator's behalf. "Set Up Connection to the
// Sonar" finds the network tab; the three "Collect Raw Data" buttons set one
// subsystem pinging alone in raw data mode, show it on display 0 and record
// it to DiagData_ files.
//
// The raw-data wizard makes sure the subsystem is configured before it
// switches any sonar off. Its pause between stopping and starting the
// recorder is a 500 ms timer step, so the program goes on meanwhile.

#include "platform/ui/PropertyPage.h"
#include "vantu/StorageSettings.h"
#include "core/windows/pages/DoIOHandler.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantu {

class DisplayParameterStore;
class SonarIF;

class SetupWizard : public platform::ui::PropertyPage, public DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int { IdConnection = 1015, IdSubbottom = 1016, IdLowSideScan = 1017, IdHighSideScan = 1018 };
    static constexpr unsigned RecordTimer = 7;
    static constexpr unsigned RecordDelayMs = 500;
    static constexpr int SonarRecords = 3;
    static constexpr const char* RecordDir = "c:\\.";
    static constexpr const char* RecordFile = "DiagData_";

    struct Services {
        // Brings the first tab whose caption begins with the text to the
        // front: 1, or 0 when none does.
        std::function<int(std::string_view)> selectTab;
        SonarIF* sonar = nullptr;
        DisplayParameterStore* displays = nullptr;
        StorageSettingsStore* storage = nullptr;
    };

    explicit SetupWizard(Services services);

    int GetChangeCount() override { return 0; }
    int ExchangeData(int) override { return 0; }
    platform::ui::Dialog* GetWindow() override { return this; }

    void SetUpConnection();
    // The raw-data wizard for the tab `tab`, subsystem number `subsystem`,
    // shown on display channel `channel`.
    void CollectRawData(const char* tab, int subsystem, int channel);
    // The recorder start that follows the stop after the pause.
    void StartRecording();
    bool RecordingPending() const { return pending_.has_value(); }

protected:
    void OnTimer(unsigned id) override;

private:
    Services services_;
    std::optional<StorageSettings> pending_;
};

} // namespace vantu
