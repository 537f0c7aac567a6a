#pragma once
// The keeper of the live sonar settings and listener to the sonar about
// them. It holds the three SubsystemSettings records, the serial and
// responder blocks, and what the sonar replies on the command link: pulse
// tables, ping and ADC rates, channel scales, diagnostic results, status
// blocks and the list of installed array configurations. Its command sender
// turns stored changes into commands (SonarCommandSender).
//
// Threads: pages and the topside command link store and copy records;
// replies arrive on the command hub's thread. Every record and pulse table is
// published as an immutable shared copy under the controller's lock, so a
// reader holding one never sees it change or freed, however long it keeps it.

#include "core/MessageObserver.h"
#include "core/PulseTable.h"
#include "core/ResponderSettings.h"
#include "core/SonarCommandSender.h"
#include "core/SonarDataContext.h"
#include "core/SonarSerialSettings.h"
#include "core/SubsystemSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace nerivade {

class SonarCommandLink;
class SonarControlHost;

class SonarController : public MessageObserver, public SonarDataContext {
public:
    static constexpr int Slots = SubsystemSettings::Slots;
    static constexpr int Channels = SubsystemSettings::Channels;
    static constexpr std::size_t Status40Size = 100;
    static constexpr std::size_t Status1205Size = 104;
    static constexpr std::size_t Block2042Size = 5856;
    static constexpr std::size_t DiagnosticPayloadSize = 264;
    static constexpr std::size_t ArrayInformationSize = 128;
    static constexpr std::size_t ArrayCalibrationSize = 136;
    static constexpr int MaxConfigurations = 10;
    static constexpr std::size_t ConfigurationEntrySize = 364;
    static constexpr int DiagnosticTests = 6;

    SonarController();
    ~SonarController() override;
    SonarController(const SonarController&) = delete;
    SonarController& operator=(const SonarController&) = delete;

    // The program's modules; null for none. Setting a link registers the
    // controller on its command hub (and leaves the previous one's).
    void SetHost(SonarControlHost* host);
    void SetLink(SonarCommandLink* link);
    SonarControlHost* Host() const { return host_.load(); }
    SonarCommandLink* Link() const { return link_.load(); }
    int SystemType() const;

    // A slot outside 0 … 2 is taken as 2.
    static int ClampSlot(int slot) { return slot >= 0 && slot < Slots ? slot : Slots - 1; }

    // Marks the slot active, makes the record live, raises the change count.
    void StoreSettings(const SubsystemSettings& settings, int slot);
    SubsystemSettings GetSettings(int slot) const;
    // The live record itself, shared and never changed in place.
    std::shared_ptr<const SubsystemSettings> GetSettingsPointer(int slot) const;
    bool IsSlotActive(int slot) const;

    SonarSerialSettings GetSerialSettings() const;
    void SetSerialSettings(const SonarSerialSettings& settings);
    ResponderSettings GetResponderSettings() const;
    void SetResponderSettings(const ResponderSettings& settings);
    int GetSettingsChangeCount() const { return changeCount_.load(); }

    // Sends what changed since the last send (SonarCommandSender::Update).
    void Update(int numSonars) { sender_.Update(numSonars); }

    // Replies kept from the sonar.
    std::shared_ptr<const PulseTable> GetPulseTable(int slot) const;
    int GetPulseTableVersion(int slot) const;
    int GetReplyCount() const { return replyCount_.load(); }
    int GetAnswerCount() const { return answerCount_.load(); }
    int GetReportedPingRate(int slot) const;
    int GetReportedAdcRate(int slot) const;
    // 1 for a channel outside 0 … 11.
    int GetChannelScale(int slot, int channel) const;
    std::array<std::uint8_t, Status40Size> GetLastType40Block() const;
    std::array<std::uint8_t, Status1205Size> GetLastType1205Reply() const;
    std::array<std::uint8_t, Block2042Size> GetLastType2042Reply() const;
    bool SystemFlag() const { return systemFlag_.load(); }
    std::string FormatRateText(int slot) const;
    int GetConfigListVersion() const { return configVersion_.load(); }
    int GetConfigCount() const;
    // False (out untouched) for an index outside 0 … 9.
    bool GetConfigEntry(int index, std::array<std::uint8_t, ConfigurationEntrySize>& out) const;
    // Test 0 … 5 on subsystem 0, 20 or 21 and channel 0 or 1; else nothing.
    void RunDiagnostic(int test, int subsystem, int channel);
    // -2 for a test, slot or channel out of range, -1 while unknown.
    int GetDiagnosticResult(int test, int slot, int channel) const;

    // The sonar's replies, from the command hub (third pass).
    void OnMessage(SonarMessage* message, int source, int value) override;

    // SonarDataContext: the normalisation of sonar data reads these.
    bool GetLastType40Reply(std::array<std::uint8_t, 100>& out) const override;
    void VisitPulseTable(int slot,
                         const std::function<void(std::span<const std::uint8_t>)>& visit) const override;

private:
    friend class SonarCommandSender;

    // Edits the live record of a slot in place of a copy (the change count
    // stays); the sender's own adjustments.
    template <typename Edit>
    void EditLive(int slot, Edit edit);
    int Send(int messageType, int commandType, int subsystem, int channel, std::span<const std::uint8_t> payload);
    int SendValue(int messageType, int subsystem, int channel, std::int32_t value);
    bool PostCopy(std::span<const std::uint8_t> message, std::size_t payloadBytes);
    void TakeReply(SonarMessage* message);

    std::atomic<SonarControlHost*> host_{nullptr};
    std::atomic<SonarCommandLink*> link_{nullptr};

    mutable std::mutex lock_;
    std::array<std::shared_ptr<const SubsystemSettings>, Slots> live_;
    std::array<bool, Slots> active_{};
    SonarSerialSettings serial_;
    ResponderSettings responder_;
    std::array<std::shared_ptr<const PulseTable>, Slots> rebuiltTable_;
    std::array<std::shared_ptr<const PulseTable>, Slots> receivedTable_;
    std::array<int, Slots> tableVersion_{};
    std::array<int, Slots> pingRate_;
    std::array<int, Slots> adcRate_;
    std::array<std::array<int, Channels>, Slots> channelScale_{};
    std::array<std::uint8_t, Status40Size> status40_{};
    bool have40_ = false;
    std::array<std::uint8_t, Status1205Size> status1205_{};
    std::array<std::uint8_t, Block2042Size> block2042_{};
    std::array<std::array<std::array<int, 3>, Slots>, DiagnosticTests> diagnostics_;
    int configCount_ = 0;
    std::array<std::array<std::uint8_t, ConfigurationEntrySize>, MaxConfigurations> configurations_{};

    std::atomic<int> changeCount_{0};
    std::atomic<int> answerCount_{0};
    std::atomic<int> replyCount_{0};
    std::atomic<int> configVersion_{0};
    std::atomic<bool> systemFlag_{false};

    SonarCommandSender sender_;
};

template <typename Edit>
void SonarController::EditLive(int slot, Edit edit)
{
    std::lock_guard<std::mutex> hold(lock_);
    auto copy = std::make_shared<SubsystemSettings>(*live_[static_cast<std::size_t>(slot)]);
    edit(*copy);
    live_[static_cast<std::size_t>(slot)] = std::move(copy);
}

} // namespace nerivade
