#pragma once
// "Logs": the newest lines of the program's message log, which "Pause"
// stops following, the per-file log's entry count, and the per-file log
// settings.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"

namespace subbottom {

class SetupLogs : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int ListLines = 80;
    enum : int {
        IdLines = 1328, IdPause = 1329, IdEntries = 1326, IdEnable = 1325, IdNote1 = 1322, IdNote2 = 1323,
        IdSonarCommands = 1327, IdSonarData = 1330, IdVerbose = 1331,
    };

    explicit SetupLogs(SetupPageServices services);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    SetupPageServices services_;
    int linesSeen_ = 0;
};

} // namespace subbottom
