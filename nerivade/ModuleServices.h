#pragma once
// What each worker module uses of the others, implemented once over the
// program's real modules: the display processing's host and line outputs,
// the navigation host, the recording services, the sonar controller's host,
// the status check's host, the printer's and image capture's host, the
// topside links' host and the navigation offsets of coverage records. Every call reaches the module that owns the answer;
// a module the program does not have yet keeps the interface's neutral
// answer.

#include <atomic>

#include "bathymetry/BathyLinkHost.h"
#include "core/SonarControlHost.h"
#include "core/StatusHost.h"
#include "display/DisplayServices.h"
#include "navigation/NavigationHost.h"
#include "recording/PrintHost.h"
#include "recording/StorageDataServices.h"
#include "recording/TopsideHost.h"

namespace nerivade {

class ApplicationModules;
class DisplayParameterStore;
class EventMarkInput;
class NavigationInput;
class GeneralSettings;
class MessageProcessor;
class NetworkLinks;
class StorageDataProcessor;
class SystemConfiguration;
struct ApplicationState;

class ModuleServices final : public DisplayHost,
                             public LineOutputs,
                             public NavigationSettingsSource,
                             public NavigationHost,
                             public StorageDataServices,
                             public SonarControlHost,
                             public StatusHost,
                             public PrintHost,
                             public TopsideHost,
                             public BathyLinkHost {
public:
    ModuleServices(ApplicationState& state, ApplicationModules& modules, NetworkLinks& links,
                   GeneralSettings& general, SystemConfiguration& configuration, DisplayParameterStore& display);

    // Set once the recording engine exists (it needs these services first).
    void SetStorage(StorageDataProcessor* storage) { storage_ = storage; }
    void SetNavigation(NavigationInput* navigation) { navigation_ = navigation; }
    // Set when the navigation inputs start; the merge takes its pulses.
    void SetEventMark(EventMarkInput* eventMark) { eventMark_ = eventMark; }

    // Shared by every interface.
    int SystemType() const override;
    float WaterSoundSpeed() const override;

    // DisplayHost
    bool WorkersRunning() const override;
    int PlaybackStatus() const override;
    int RecordMode() const override;
    bool SlotEnabled(int slot) const override;
    bool GetLiveSubsystem(int index, LiveSubsystem& out) const override;
    bool Verified() const override;
    void SetVerified() override;
    void ClearSystemChecked() override;
    int DisplaySplitChoice() const override;
    void SetDisplaySplitChoice(int mask) override;
    void SetRestartRequired() override;
    bool PostToDataHub(std::vector<std::uint8_t>& message, int source) override;
    int TimeSetAllowed() const override;
    void SetTimeSetAllowed(int allowed) override;
    bool BathyProcessingOn() const override;
    float BathyMaxSwath() const override;

    // LineOutputs: the export lines go to the recording engine.
    void WriteXtfSingleLine(const SonarDataHeader& header, const std::uint8_t* samples, int bytes) override;
    void WriteXtfDualLine(const SonarDataHeader& h0, const std::uint8_t* s0, int b0, const SonarDataHeader& h1,
                          const std::uint8_t* s1, int b1) override;
    void WriteXtfProcessedLine(const SonarDataHeader& header, const std::uint8_t* bytes, int count) override;
    // The printer and image capture lines go to their workers, the coverage
    // records to the coverage mapper link.
    bool PrintSettings(int& type, int& replication) const override;
    bool PostPrint(std::unique_ptr<DisplayMessage>& first, std::unique_ptr<DisplayMessage>& second,
                   bool blocking) override;
    void PrinterOff() override;
    int CaptureReplication(int captureChannel) const override;
    bool PostCapture(int captureChannel, std::unique_ptr<DisplayMessage>& first,
                     std::unique_ptr<DisplayMessage>& second) override;
    void CaptureOff(int captureChannel) override;
    void PostCoverageRecord(std::vector<std::uint8_t> record) override;

    // NavigationSettingsSource: the offsets in force.
    struct NavigationOffsets GetOffsets() const override;

    // NavigationHost
    bool GetSubsystem(int index, int& subSystem, int& channelOffset) const override;
    NavigationInstallation Installation() const override;
    void SetMarkNumber(std::int32_t mark) override;
    void MarkChanged() override;
    bool TakeEventMark() override;
    bool PlaybackActive() const override;
    bool PostToDataHub(SonarMessage* message, int source) override;
    int PallantPort() const override;
    float CableOut() const override;
    void SetCableOut(float metres) override;
    void SetCableSpeed(float speed) override;
    CableCounterConfiguration CableCounterSettings() const override;
    // The navigation time sentences of a record set or slew the program's clock.
    void CheckGpsTime(bool fromLocalSerial, const NavigationRecord& record,
                      std::span<const std::uint8_t> payload) override;

    // StorageDataServices
    bool SonarOn(int settingsIndex) const override;
    std::optional<int> SubsystemChannelOffset(int subsystem) const override;
    std::uint32_t SystemConfigurationCounter() const override;
    std::vector<std::uint8_t> SystemConfigurationMessage(bool playing) const override;
    void KeepPlaybackConfiguration(std::span<const std::uint8_t> message) override;
    void DropPlaybackConfiguration() override;
    std::int32_t SerialNumber() const override;
    std::optional<int> PulseIdForChannel(int channelNumber) const override;
    std::uint32_t NavigationCounter() const override;
    std::array<std::uint8_t, 64> NavigationOffsets() const override;
    void ApplyPlayedOffsets(std::span<const std::uint8_t, 64> offsets) override;
    void ResetNavigationOffsets() override;
    Gains DisplayGains(int record) const override;
    std::int32_t MarkNumber() const override;
    std::vector<std::uint8_t> ArrayInformation() const override;
    std::vector<std::uint8_t> ArrayCalibrationMessage(int side) const override;
    bool ReprocessSwitch() const override;
    void TakeArrayInformation(std::span<const std::uint8_t> payload) override;
    void TakeArrayCalibration(std::span<const std::uint8_t> message) override;

    // SonarControlHost
    void RefreshExpectedConfiguration() override;
    void ClearFishOutOfWaterAcknowledgement() override;
    void SetSinglePulse(int on) override;
    bool AcceptArrayInformation(std::span<const std::uint8_t> message) override;
    bool AcceptArrayCalibration(std::span<const std::uint8_t> message) override;

    // StatusHost
    std::uint64_t FreeDiskBytes() const override;
    int NavigationState() const override;

    // PrintHost
    int PortAccessMode() const override;
    DisplayParameterStore* DisplayStore() override;

    // TopsideHost
    NetworkSettings LinkTable() const override;
    GeneralSettings& General() override;
    MessageProcessor* CommandHub() override;
    MessageProcessor* DataHub() override;
    int SonarCommandLinkCounter() const override;
    bool GetSonarSettings(int slot, SubsystemSettings& out) override;
    void SetSonarSettings(int slot, const SubsystemSettings& settings) override;
    void UpdateSonar() override;
    // A client's sonar on or off is the program's side-scan-on state too.
    void SetTransmitBits(int bits, bool on) override;
    bool ConfigurationKind(int& kind) const override;
    TopsideBathyOutput BathyOutput() const override;
    std::int32_t BinningFirstWord() const override;
    void SetClientBlock3030(std::span<const std::uint8_t> block) override;
    void SetClientBlock3032(std::span<const std::uint8_t> block) override;

    // BathyLinkHost: the processing program's window is found by its title.
    void DisplayTvg(int& tvg, int& limit) const override;
    int TopsideClientKind() const override;
    void ProcessorStatus(std::span<const std::uint8_t> payload) override;
    void SensorStatistics(std::span<const std::uint8_t> payload) override;
    bool ProcessorRunning() const override;
    void StartProcessor() override;

private:
    ApplicationState& state_;
    ApplicationModules& modules_;
    NetworkLinks& links_;
    GeneralSettings& general_;
    SystemConfiguration& configuration_;
    DisplayParameterStore& display_;
    StorageDataProcessor* storage_ = nullptr;
    NavigationInput* navigation_ = nullptr;
    std::atomic<EventMarkInput*> eventMark_{nullptr};
};

}  // namespace nerivade
