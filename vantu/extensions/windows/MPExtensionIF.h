#pragma once
// Multi-ping: the "MultiPing" tab of the "Status And Control" sheet, from
// which the operator watches the sonar's multi-ping statistics and edits its
// calibration. While the tab is shown it asks the sonar every 2 s for the
// calibration block, the algorithm, the gain balance switch and the focus
// table name, shows them (the block as a tree), and sends back the edited
// calibration, the choices and the calibration commands, all to one sonar
// subsystem.

#include "core/acquisition/VantuExtension.h"
#include "vantu/extensions/MPMessageHandler.h"
#include "vantu/extensions/windows/DFExtensionIF.h"
#include "vantu/windows/CfgSheet.h"
#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PageExchange.h"

#include "platform/ui/PropertyPage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantu {

class SetupMP;

class MPExtensionIF : public VantuExtension {
public:
    static constexpr const char* Section = "Multiping";
    static constexpr int DefaultSubsystem = 20;
    static constexpr std::int64_t QueryIntervalMs = 2000;

    explicit MPExtensionIF(ExtensionServices services = {});
    ~MPExtensionIF() override;

    static MPExtensionIF& Instance();

    void LoadSettings() override;
    // Writes the subsystem in use (the operator's choice is kept).
    void SaveSettings() override;
    void OnStartupPhase(int phase) override;

    // A command to the subsystem, channel 0, source 3: 0 posted, 1 not.
    int Send(int messageType, int commandType, const void* body = nullptr, int size = 0);
    int SendValue(int messageType, std::int32_t value);

    NetworkLinks& Links();
    std::int64_t TickMs() const;
    MPMessageHandler& Handler() { return handler_; }
    SetupMP* Page() const { return page_.get(); }

    std::int32_t Subsystem = DefaultSubsystem;
    int changeCount = 0;

private:
    ExtensionServices services_;
    MPMessageHandler handler_;
    std::unique_ptr<SetupMP> page_;
};

class SetupMP : public platform::ui::PropertyPage, public CfgExtension, public DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdSaveAndReset = 1335, IdFactoryDefaults = 1336, IdClearDac = 1357, IdEstimateDac = 1359,
        IdSeventyFive = 1387, IdGainBalance = 1464, IdTree = 1381, IdAlgorithm = 1386, IdSubsystem = 1389,
        IdFocusTable = 1483, IdRawSnr = 1382,
    };
    static const PageChoice kAlgorithms[];
    static const PageChoice kSubsystems[];

    explicit SetupMP(MPExtensionIF& extension);
    ~SetupMP() override;

    platform::ui::PropertyPage* GetPage() override { return this; }
    // While shown: the queries every 2 s, a received block into the tree,
    // then the exchange of the four items.
    void Refresh(int reserved, CfgSheet* sheet) override;

    int GetChangeCount() override { return extension_.changeCount; }
    int ExchangeData(int toControls) override;
    platform::ui::Dialog* GetWindow() override { return this; }

    void BuildTree(int pulses);
    // 1 block into the item texts; 0 the calibration item texts into the block.
    void DisplayCalibration(int toTree, MultiPingCalibrationBlock& block);
    // The block read from the tree, sent as 1180 (set).
    void SendCalibration();
    int TreePulses() const { return treePulses_; }
    // The tree item of a row and element (0 when absent).
    platform::ui::TreeItem FindItem(int group, int row, int element);

protected:
    bool OnInitDialog() override;

private:
    void Command(int messageType, std::int32_t value);
    void OnEndLabelEdit(platform::ui::Notification& n);

    MPExtensionIF& extension_;
    std::vector<std::pair<platform::ui::TreeItem, CalibrationItem>> items_;
    int treePulses_ = 0;
    bool observing_ = false;
    std::string shownFocusTable_ = "\x01";
    std::int32_t shownGainBalance_ = -1000000;
    std::int32_t shownAlgorithm_ = -1000000;
    std::int32_t shownSubsystem_ = -1000000;
};

} // namespace vantu
