#pragma once
// "Record": the record file format with its SEG-Y and XTF options, the
// record folder, file and split size, and the record and stop buttons. It
// edits the live storage settings through their store, whose manager
// records or stops as RecordMode says, and shows the record state.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"
#include "subbottom/windows/StoragePageHooks.h"

namespace subbottom {

class CfgStorage : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr const char* BrowseTitle = "Select Any Vantu Sonar Data File";
    static constexpr const char* WarningTitle = "Storage Format Warning";
    enum : int {
        IdFormat = 1419, IdSegyFloat = 1420, IdSegyText = 1421, IdRev18 = 1015, IdDisplayGains = 1016,
        IdXtfGain = 1197, IdNewFileOnSize = 1014, IdDir = 1079, IdFile = 1081, IdMaxSize = 1196, IdRecord = 1027,
        IdStop = 1029, IdBrowse = 1279, IdStatusLine = 1020, IdQueueLine = 1223,
    };

    explicit CfgStorage(SetupPageServices services, StoragePageHooks hooks = {});

    // The format warning for SEG-Y (3) or XTF (4).
    static std::string FormatWarning(int format);
    // "...": the record folder and file from the open-file dialog.
    void ChooseRecordFile();

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    void RequestMode(int mode);

    SetupPageServices services_;
    StoragePageHooks hooks_;
    int requestedMode_ = 2;
    int shownMode_ = -1;
};

} // namespace subbottom
